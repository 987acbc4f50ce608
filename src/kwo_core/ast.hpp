/*
 * A Document holds metadata and top-level Blocks. Each Block pairs a BlockKind variant with a
 * Span, and container kinds own further Blocks and Inlines. Inline is itself a variant whose
 * Emphasis, Strong, Link and Footnote alternatives own nested Inlines. Both Inline and Block have
 * destructors that, when content is nested two or more levels deep, take it apart iteratively so
 * destruction does not recurse through the whole depth. AlternativeIndex gives compile-time
 * positions of variant alternatives. child_inlines switches on these positions to reach a
 * container inline's list, and the name functions map variants and enum values to their JSON
 * spellings.
 */
#pragma once
// The document tree: plain value types that own their children.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "span.hpp"

namespace kwo_core {

// Forward declarations let the alternative structs below hold vectors of Block and Inline before
// those types are complete.
struct Block;
struct Inline;

using Inlines = std::vector<Inline>;
using Blocks = std::vector<Block>;
using StringMap = std::map<std::string, std::string>;

// ---- inlines ---------------------------------------------------------------

struct Text { std::string text; };
struct Emphasis { Inlines content; };
struct Strong { Inlines content; };
struct InlineCode { std::string code; };
struct Link { Inlines text; std::string url; };
struct Image { std::string alt; std::string src; };
struct Reference { std::string target; };
struct Footnote { Inlines content; };
struct SoftBreak {};
struct HardBreak {};

using InlineVariant = std::variant<Text, Emphasis, Strong, InlineCode, Link, Image, Reference,
                                   Footnote, SoftBreak, HardBreak>;

// Deriving from the variant makes Inline a named type, which can be forward-declared and so
// contain itself through Inlines.
struct Inline : InlineVariant {
    using InlineVariant::InlineVariant;
    // The defaults are spelled out because the user-declared destructor would otherwise suppress
    // the implicit move operations. Marking the moves noexcept lets vector move elements rather
    // than copy them when it grows.
    Inline(const Inline&) = default;
    Inline(Inline&&) noexcept = default;
    Inline& operator=(const Inline&) = default;
    Inline& operator=(Inline&&) noexcept = default;
    // Deeply nested inline content is torn down without recursion; leaves (most
    // nodes) go straight to the member teardown.
    ~Inline() {
        // 1, 2, 4 and 7 are the positions of Emphasis, Strong, Link and Footnote, which the
        // static_assert below pins. Any change to InlineVariant's order must keep them in step.
        if (index() == 1 || index() == 2 || index() == 4 || index() == 7) tear_down_nested();
    }

private:
    void tear_down_nested();
};

// ---- attributes and metadata -----------------------------------------------

struct Attrs {
    // The id is kept apart from the other pairs; get("id") reads only this field.
    std::optional<std::string> id;
    StringMap pairs;

    // "id" reads the id field (never the pairs); any other key reads the pairs.
    std::optional<std::string_view> get(std::string_view key) const;
};

// Each field is optional, so an unset value is distinct from a zero or empty one.
struct MediaMeta {
    std::optional<std::string> alt;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<double> duration;
    std::optional<std::string> mime;
    std::optional<std::string> poster;
};

enum class CalloutType { Note, Warning, Info, Tip };

enum class SemanticBlockType {
    Claim, Evidence, Definition, Theorem, Assumption, Result, Conclusion, Requirement,
    Recommendation
};

enum class SkillBlockType {
    Skill, Step, Verify, Precondition, OutputContract, Decision, Tool, Fallback, RedFlag,
    Example, Scenario, ArtifactSkill, InputSchema, Template, Binding, Generate, Export
};

struct ListItem {
    Inlines content;
    Blocks children;
};

using Cell = Inlines;
using Row = std::vector<Cell>;

// ---- block kinds -------------------------------------------------------------

struct Section { Attrs attrs; Inlines title; Blocks children; };
struct Paragraph { Inlines content; };
struct SemanticBlock {
    SemanticBlockType block_type = SemanticBlockType::Claim;
    Attrs attrs;
    std::optional<Inlines> title;
    Inlines content;
};
struct Callout { CalloutType callout_type = CalloutType::Note; Attrs attrs; Inlines content; };
struct Table { Attrs attrs; std::optional<Inlines> caption; Row headers; std::vector<Row> rows; };
struct Figure { Attrs attrs; std::optional<Inlines> caption; std::string src; MediaMeta meta; };
struct Audio { Attrs attrs; std::optional<Inlines> caption; std::string src; MediaMeta meta; };
struct Video { Attrs attrs; std::optional<Inlines> caption; std::string src; MediaMeta meta; };
struct CodeBlock { std::optional<std::string> lang; Attrs attrs; std::string code; };
struct BlockQuote { Blocks content; };
struct List { bool ordered = false; std::vector<ListItem> items; };
struct SkillBlock {
    SkillBlockType skill_type = SkillBlockType::Skill;
    Attrs attrs;
    std::optional<Inlines> title;
    Inlines content;
    Blocks children;
};
struct ThematicBreak {};

using BlockKindVariant = std::variant<Section, Paragraph, SemanticBlock, Callout, Table, Figure,
                                      Audio, Video, CodeBlock, BlockQuote, List, SkillBlock,
                                      ThematicBreak>;

struct BlockKind : BlockKindVariant {
    using BlockKindVariant::BlockKindVariant;
};

// The destructor is defined out of line; the explicit defaults are kept for the same move reason
// as in Inline.
struct Block {
    BlockKind kind;
    Span span;

    Block() = default;
    Block(BlockKind k, Span s) : kind(std::move(k)), span(s) {}
    Block(const Block&) = default;
    Block(Block&&) noexcept = default;
    Block& operator=(const Block&) = default;
    Block& operator=(Block&&) noexcept = default;
    // Deeply nested blocks are torn down without recursion.
    ~Block();
};

struct Document {
    StringMap metadata;
    Blocks blocks;
};

// ---- variant positions ---------------------------------------------------------

// The position of alternative `T` in variant `V`: `switch (node.index())` over these
// dispatches in one step.
template <class T, class V>
struct AlternativeIndex;
template <class T, class... Ts>
struct AlternativeIndex<T, std::variant<Ts...>> {
    // The lambda is evaluated at compile time and returns the index of the first alternative equal
    // to T, or the alternative count when T is absent. The static_assert below rejects that case.
    // For example, kInlineIndex<Link> is 4.
    static constexpr std::size_t value = [] {
        constexpr bool same[] = {std::is_same_v<T, Ts>...};
        for (std::size_t i = 0; i < sizeof...(Ts); ++i)
            if (same[i]) return i;
        return sizeof...(Ts);
    }();
    static_assert(value < sizeof...(Ts), "not an alternative of the variant");
};
template <class T>
inline constexpr std::size_t kInlineIndex = AlternativeIndex<T, InlineVariant>::value;
template <class T>
inline constexpr std::size_t kBlockIndex = AlternativeIndex<T, BlockKindVariant>::value;

// The containers Inline's destructor looks into.
static_assert(kInlineIndex<Emphasis> == 1 && kInlineIndex<Strong> == 2 && kInlineIndex<Link> == 4 &&
              kInlineIndex<Footnote> == 7);

// The list inside a container inline (emphasis, strong, link text, footnote), or null
// for a leaf.
inline const Inlines* child_inlines(const Inline& node) {
    // Each case matches the active index, so the get_if in it never returns null.
    switch (node.index()) {
        case kInlineIndex<Emphasis>: return &std::get_if<Emphasis>(&node)->content;
        case kInlineIndex<Strong>: return &std::get_if<Strong>(&node)->content;
        case kInlineIndex<Footnote>: return &std::get_if<Footnote>(&node)->content;
        case kInlineIndex<Link>: return &std::get_if<Link>(&node)->text;
        default: return nullptr;
    }
}
// Reuses the const overload. Dropping const on the result only restores the constness that the
// non-const node argument already had.
inline Inlines* child_inlines(Inline& node) {
    return const_cast<Inlines*>(child_inlines(static_cast<const Inline&>(node)));
}

// ---- names -------------------------------------------------------------------

// Variant names as the JSON IR writes them (type_table.hpp holds every spelling).
std::string_view block_kind_name(const BlockKind& kind);
std::string_view inline_name(const Inline& node);
std::string_view callout_type_name(CalloutType t);
std::string_view semantic_block_type_name(SemanticBlockType t);
std::string_view skill_block_type_name(SkillBlockType t);

// Entries follow InlineVariant's order and are indexed by index(); the static_assert checks only
// that the counts match.
inline constexpr std::string_view kInlineNames[] = {
    "Text", "Emphasis", "Strong", "InlineCode", "Link", "Image", "Reference", "Footnote",
    "SoftBreak", "HardBreak"};
static_assert(std::size(kInlineNames) == std::variant_size_v<InlineVariant>);

}  // namespace kwo_core
