#pragma once
// The block parser: reads a text line by line into blocks. Metadata header, thematic
// breaks, fenced code, block quotes, lists and paragraphs live in block.cpp;
// directives in directive.cpp; skill blocks in skill_block.cpp.
#include <optional>
#include <string_view>
#include <vector>

#include "../kwo_core/ast.hpp"
#include "../kwo_core/error.hpp"
#include "../kwo_core/result.hpp"
#include "nesting.hpp"
#include "parse.hpp"
#include "scratch.hpp"
#include "source_lines.hpp"

namespace kwo_parser {

using BlockResult = kwo_core::Result<kwo_core::Document, std::vector<kwo_core::ParseError>>;

// The name of a skill directive («step», «red_flag», ...) to its type.
std::optional<kwo_core::SkillBlockType> is_skill_block_type(std::string_view name);

// Removes the media keys (alt, width, height, duration, mime, poster) from `attrs`
// and returns their converted values; a value that does not convert is lost.
kwo_core::MediaMeta extract_media_meta(kwo_core::Attrs& attrs);

// Appends a block of kind `Kind` and gives its fields to fill. Building in place keeps
// block-sized temporaries off the stack of the recursive paths.
template <class Kind>
Kind& emplace_block(kwo_core::Blocks& out, kwo_core::Span span) {
    kwo_core::Block& block = out.emplace_back();
    block.span = span;
    return block.kind.emplace<Kind>();
}

class BlockParser {
public:
    // A parser over `lines` at position 0; the lines and the scratch outlive it. The
    // parsers of nested texts share their parent's scratch.
    BlockParser(const Lines& lines, NestingBudget& nesting, ParseScratch& scratch);
    // A parser over the lines that `splitter` gives, gathered in `window` as they are
    // needed; those of the blocks already read are dropped.
    BlockParser(Lines& window, LineSplitter& splitter, NestingBudget& nesting, ParseScratch& scratch);
    BlockParser(const BlockParser&) = delete;
    BlockParser& operator=(const BlockParser&) = delete;

    // Reads every line; always gives a Document (the error side is never used).
    BlockResult parse() &&;
    // Reads every line, handing the header and each top-level block to `sink`.
    void parse_to(DocumentSink& sink) &&;

    static bool is_ordered_list_line(std::string_view line) {
        return kwo_parser::is_ordered_list_line(line);
    }

    // Positioned on the line after a skill directive line that started at `start`.
    kwo_core::Block parse_skill_block(kwo_core::SkillBlockType type, kwo_core::Attrs attrs,
                                      std::string_view text, std::uint64_t start);

private:
    // Whether line `index` exists; the top-level parser splits further lines here.
    bool has_line(std::size_t index) { return index < lines_.size() || split_to(index); }
    bool split_to(std::size_t index);
    bool at_end() { return !has_line(pos_); }
    const Line& line() const { return lines_[pos_]; }
    kwo_core::Span span_from(std::size_t first_line) const;

    // Header and blocks of the whole text into `doc`.
    void parse_into(kwo_core::Document& doc);
    // Reads the next top-level block into `out` (nothing for blank lines); the lines
    // read before it are dropped.
    void parse_top_level(kwo_core::Blocks& out);
    // The blocks from the position to the end, appended to `out`.
    void parse_blocks(kwo_core::Blocks& out);
    void read_metadata_header(kwo_core::StringMap& metadata);

    // Block builders append to `out`. Those on a recursive path (quotes, lists,
    // sections, skill containers) build the block in place, so that each nesting
    // level costs little stack; the others keep their frames to themselves.
    void parse_block(kwo_core::Blocks& out);
    void parse_thematic_break(kwo_core::Blocks& out);
    void parse_fenced_code(kwo_core::Blocks& out);
    void parse_block_quote(kwo_core::Blocks& out);
    void parse_bulleted_list(kwo_core::Blocks& out);
    void parse_bulleted_item(kwo_core::ListItem& item);
    std::size_t count_bulleted_items();
    void parse_numbered_list(kwo_core::Blocks& out);
    void parse_paragraph(kwo_core::Blocks& out);
    bool ends_paragraph(std::string_view line) const;

    // Blocks of a nested text (quote body, list item children, section body); past
    // the nesting budget, the text is kept as one literal paragraph.
    kwo_core::Blocks parse_nested_text(NestedLines& nested);
    kwo_core::Inlines parse_inline(std::string_view text);
    // The lines [begin, end) joined with `separator`, inline content. A single line is
    // read where it stands.
    kwo_core::Inlines parse_joined_inline(std::size_t begin, std::size_t end, char separator);

    // Directive pieces (directive.cpp). The line at the position begins with "@":
    // consumes the directive and its body into `out`.
    void parse_directive_into(kwo_core::Blocks& out);
    std::size_t collect_directive_body();
    void build_directive(kwo_core::BlockKind& kind, std::string_view name, kwo_core::Attrs& attrs,
                         std::string_view text, std::size_t directive_line, std::size_t body_end);
    void build_section(kwo_core::BlockKind& kind, kwo_core::Attrs& attrs, std::string_view text,
                       std::size_t begin, std::size_t end);
    void build_callout(kwo_core::BlockKind& kind, kwo_core::Attrs& attrs, std::size_t begin, std::size_t end);
    void build_table(kwo_core::BlockKind& kind, kwo_core::Attrs& attrs, std::string_view text,
                     std::size_t begin, std::size_t end);
    void build_code(kwo_core::BlockKind& kind, kwo_core::Attrs& attrs, std::size_t begin, std::size_t end);
    void build_semantic_block(kwo_core::BlockKind& kind, kwo_core::SemanticBlockType type, kwo_core::Attrs& attrs,
                              std::string_view text, std::size_t begin, std::size_t end);
    void build_unknown_directive(kwo_core::BlockKind& kind, std::size_t directive_line);
    kwo_core::Row read_table_row(std::string_view line);
    kwo_core::Inlines parse_body_inline(std::size_t begin, std::size_t end);
    std::optional<kwo_core::Inlines> parse_optional_title(std::string_view text);

    // Skill block pieces (skill_block.cpp).
    void read_skill_block(kwo_core::Block& into, kwo_core::SkillBlockType type, kwo_core::Attrs& attrs,
                          std::string_view text, std::uint64_t start);
    bool read_container_line(kwo_core::SkillBlockType type, kwo_core::Blocks& children,
                             std::vector<std::string_view>& text_lines, std::uint64_t& end);
    bool read_nested_skill_block(std::string_view head, kwo_core::Blocks& children);
    void read_text_line(std::vector<std::string_view>& text_lines, std::uint64_t& end);

    const Lines& lines_;
    // The top-level parser's window (lines_ itself) and where its lines come from.
    Lines* window_ = nullptr;
    LineSplitter* splitter_ = nullptr;
    std::size_t pos_ = 0;
    NestingBudget& nesting_;
    ParseScratch& scratch_;
};

}  // namespace kwo_parser
