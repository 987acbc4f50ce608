#pragma once
// The element readers of the HTML importer: the block dispatch, the readers of
// single elements, inline content and the KWO class vocabulary. One reader
// serves one import call; it carries the page's KWO flag and the nesting depth.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "../kwo_core/ast.hpp"
#include "../kwo_core/depth_limits.hpp"
#include "dom.hpp"

namespace kwo_html {

// An h1 to h6 waiting to be grouped with the blocks that follow it.
struct RawHeading {
    std::uint8_t level = 1;
    kwo_core::Inlines inlines;
    std::optional<std::string> id;
};

using RawBlock = std::variant<kwo_core::Block, RawHeading>;
using RawBlocks = std::vector<RawBlock>;

using ClassList = std::vector<std::string_view>;

// True when one of the classes is "kwo-callout".
bool is_kwo_callout(const ClassList& classes);

// Nests every run of blocks under the heading before it; consumes `raw`.
kwo_core::Blocks group_headings_into_sections(RawBlocks raw);
// The same over the run [first, last), whose blocks are moved out.
kwo_core::Blocks group_headings_from_refs(RawBlock* first, RawBlock* last);

// Readers past this many nested levels read an element as its flat text.
inline constexpr unsigned kMaxNesting = kwo_core::limits::kHtmlNesting;

class HtmlReader {
public:
    explicit HtmlReader(bool is_kwo) : is_kwo_(is_kwo) {}

    bool is_kwo() const { return is_kwo_; }

    // Block dispatch (document pass).
    RawBlocks collect_raw_elements(dom::Element element);
    kwo_core::Blocks parse_children(dom::Element element);
    kwo_core::Blocks parse_single_element(dom::Element element);

    // Inline content.
    kwo_core::Inlines parse_inlines(dom::Element element);
    void parse_inline_node(dom::Node node, kwo_core::Inlines& out);

    // Readers of single elements.
    kwo_core::Block parse_section(dom::Element element);
    kwo_core::Block parse_table(dom::Element element);
    kwo_core::Block parse_figure(dom::Element element);
    kwo_core::Block parse_audio(dom::Element element);
    kwo_core::Block parse_video(dom::Element element);
    kwo_core::Block parse_pre(dom::Element element);
    std::vector<kwo_core::ListItem> parse_list_items(dom::Element element);

    // KWO class vocabulary.
    kwo_core::Block parse_kwo_callout(dom::Element element, const ClassList& classes);
    std::optional<kwo_core::Block> try_parse_kwo_div(dom::Element element,
                                                     const ClassList& classes);

private:
    // What the dispatch makes of one element.
    struct ElementRead {
        enum Kind { Nothing, Transparent, Heading, OneBlock } kind = Nothing;
        RawHeading heading;
        kwo_core::Block block;
    };
    ElementRead read_element(dom::Element element);
    std::optional<kwo_core::Inline> read_inline_element(dom::Element element);
    void append_inline_content(dom::Element element, kwo_core::Inlines& out);
    std::optional<kwo_core::Inlines> caption_from(dom::Element element,
                                                  const dom::Selector& selector);
    std::vector<kwo_core::Inlines> read_cells(dom::Element row, const dom::Selector& cell);
    kwo_core::Block parse_semantic_block(dom::Element element, kwo_core::SemanticBlockType type);
    kwo_core::Block parse_skill_block(dom::Element element, kwo_core::SkillBlockType type);

    // Counts one level of nesting for the lifetime of a reader call.
    class Level {
    public:
        explicit Level(unsigned& depth) : depth_(depth) { ++depth_; }
        ~Level() { --depth_; }
        bool too_deep() const { return depth_ > kMaxNesting; }

    private:
        unsigned& depth_;
    };

    bool is_kwo_;
    unsigned depth_ = 0;
};

// Shared small readers.
std::uint8_t heading_level(dom::Tag tag);  // 1 to 6 for h1 to h6, else 0
std::optional<std::string> element_id(dom::Element element);
kwo_core::Attrs id_attrs(dom::Element element);
std::optional<std::uint32_t> parse_unsigned(std::optional<std::string_view> text);
std::string attr_or_empty(dom::Element element, const char* name);
kwo_core::Block make_block(kwo_core::BlockKind kind);
// The element's descendant text as one paragraph, or nothing when empty.
std::optional<kwo_core::Block> flat_text_paragraph(dom::Element element);

// What a reader past the nesting cap gives: the flat text paragraph, if any.
template <class List>
List flat_content(dom::Element element) {
    List out;
    if (auto paragraph = flat_text_paragraph(element)) out.push_back(std::move(*paragraph));
    return out;
}

}  // namespace kwo_html
