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
#include "source_lines.hpp"

namespace kwo_parser {

using BlockResult = kwo_core::Result<kwo_core::Document, std::vector<kwo_core::ParseError>>;

// The name of a skill directive («step», «red_flag», ...) to its type.
std::optional<kwo_core::SkillBlockType> is_skill_block_type(std::string_view name);

// Removes the media keys (alt, width, height, duration, mime, poster) from `attrs`
// and returns their converted values; a value that does not convert is lost.
kwo_core::MediaMeta extract_media_meta(kwo_core::Attrs& attrs);

class BlockParser {
public:
    // A parser over the lines of `text` at position 0.
    BlockParser(std::string_view text, NestingBudget& nesting);
    BlockParser(Lines lines, NestingBudget& nesting);

    // Reads every line; always gives a Document (the error side is never used).
    BlockResult parse() &&;

    static bool is_ordered_list_line(std::string_view line) {
        return kwo_parser::is_ordered_list_line(line);
    }

    // The line at the position begins with "@": consumes the directive and its body.
    kwo_core::Block parse_directive();
    // Positioned on the line after a skill directive line that started at `start`.
    kwo_core::Block parse_skill_block(kwo_core::SkillBlockType type, kwo_core::Attrs attrs,
                                      std::string_view text, std::uint64_t start);

private:
    bool at_end() const { return pos_ >= lines_.size(); }
    const Line& line() const { return lines_[pos_]; }
    kwo_core::Span span_from(std::size_t first_line) const;

    void read_metadata_header(kwo_core::StringMap& metadata);
    std::optional<kwo_core::Block> parse_block();
    kwo_core::Block parse_fenced_code();
    kwo_core::Block parse_block_quote();
    kwo_core::Block parse_bulleted_list();
    kwo_core::ListItem parse_bulleted_item();
    kwo_core::Block parse_numbered_list();
    std::optional<kwo_core::Block> parse_paragraph();
    bool ends_paragraph(std::string_view line) const;

    // Blocks of a nested text (quote body, list item children, section body); past
    // the nesting budget, the text is kept as one literal paragraph.
    kwo_core::Blocks parse_nested_text(const std::vector<std::string_view>& pieces);
    kwo_core::Inlines parse_inline(std::string_view text);

    // Directive pieces (directive.cpp).
    std::size_t collect_directive_body();
    kwo_core::BlockKind build_directive(std::string_view name, kwo_core::Attrs attrs,
                                       std::string_view text, std::size_t directive_line,
                                       std::size_t body_end);
    std::vector<std::string_view> body_pieces(std::size_t begin, std::size_t end) const;
    kwo_core::Inlines parse_body_inline(std::size_t begin, std::size_t end);
    std::optional<kwo_core::Inlines> parse_optional_title(std::string_view text);
    kwo_core::BlockKind build_table(kwo_core::Attrs attrs, std::string_view text,
                                    std::size_t begin, std::size_t end);

    // Skill block pieces (skill_block.cpp).
    bool read_container_line(kwo_core::SkillBlockType type, kwo_core::Blocks& children,
                             std::vector<std::string_view>& text_lines, std::uint64_t& end);
    void read_text_line(std::vector<std::string_view>& text_lines, std::uint64_t& end);

    Lines lines_;
    std::size_t pos_ = 0;
    NestingBudget& nesting_;
};

}  // namespace kwo_parser
