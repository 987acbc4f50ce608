// Directives other than skill blocks: sections, callouts, tables, media, code and
// semantic blocks. They have no closing line: the body is the run of lines up to a
// blank line, a line beginning with "@", or a metadata line.
#include "../kwo_core/byte_scan.hpp"
#include "../kwo_core/type_table.hpp"
#include "../kwo_core/unicode.hpp"
#include "block.hpp"
#include "directive_line.hpp"
#include "inline.hpp"

namespace kwo_parser {

using kwo_core::Attrs;
using kwo_core::Block;
using kwo_core::BlockKind;
using kwo_core::Blocks;
using kwo_core::Inlines;
using kwo_core::SemanticBlockType;
using kwo_core::SkillBlockType;
using kwo_core::trim;

namespace {

std::optional<SemanticBlockType> semantic_block_type(std::string_view name) {
    if (auto* row = find_row(kwo_core::kSemanticTypes, &kwo_core::SemanticTypeRow::source, name))
        return row->type;
    return std::nullopt;
}

// The "type" attribute's callout; a note when it names none.
kwo_core::CalloutType callout_type(const Attrs& attrs) {
    auto type = attrs.get("type");
    if (!type) return kwo_core::CalloutType::Note;
    auto* row = find_row(kwo_core::kCalloutTypes, &kwo_core::CalloutTypeRow::source, *type);
    return row ? row->type : kwo_core::CalloutType::Note;
}

// The word of the directive that builds blocks of kind `Kind`.
template <class Kind>
constexpr std::string_view directive_word() {
    // Taking the word from the kinds table at the kind's index means build_directive compares
    // against the spelling that table holds, with no literal per kind.
    return kwo_core::kBlockKinds[kwo_core::kind_index<Kind>()].source;
}

// A table line that begins with "|" and holds "---" separates the header.
bool is_table_separator(std::string_view line) {
    // Callers pass trimmed lines, so indented separators count; any "---" after a leading bar is
    // enough.
    return begins_with(line, "|") && line.find("---") != std::string_view::npos;
}

}  // namespace

// parse_directive_into consults this table before any other directive word, so a skill name never
// reaches build_directive.
std::optional<SkillBlockType> is_skill_block_type(std::string_view name) {
    if (auto* row = find_row(kwo_core::kSkillTypes, &kwo_core::SkillTypeRow::source, name)) return row->type;
    return std::nullopt;
}

// The head line is read and passed before either path: read_skill_block expects the position on
// the line after the head, and collect_directive_body starts there.
void BlockParser::parse_directive_into(Blocks& out) {
    std::size_t first = pos_;
    DirectiveLine head = read_directive_line(line().text);
    ++pos_;
    if (auto skill = is_skill_block_type(head.name)) {
        read_skill_block(out.emplace_back(), *skill, head.attrs, head.text, lines_[first].start);
        return;
    }
    // The body is consumed before span_from(first) is called, so the span is taken with the
    // position already past the body.
    std::size_t body_end = collect_directive_body();
    Block& block = out.emplace_back();
    block.span = span_from(first);
    build_directive(block.kind, head.name, head.attrs, head.text, first, body_end);
}

// Consumes the body lines; returns the index past the last one.
std::size_t BlockParser::collect_directive_body() {
    while (!at_end()) {
        std::string_view text = line().text;
        // A stopping line is left unconsumed for the caller: a head, one text line and a blank
        // line give a one-line body, with the position resting on the blank line. A line starting
        // with "@" ends the body, so a following directive starts there.
        if (kwo_core::is_blank(text) || text[0] == '@' || is_metadata_line(text)) break;
        ++pos_;
    }
    return pos_;
}

// Body lines joined with line feeds, which stay inside the text.
Inlines BlockParser::parse_body_inline(std::size_t begin, std::size_t end) {
    return parse_joined_inline(begin, end, '\n');
}

std::optional<Inlines> BlockParser::parse_optional_title(std::string_view text) {
    // Empty text gives no title at all rather than an empty inline list; sections call
    // parse_inline directly and so always carry a title list.
    if (text.empty()) return std::nullopt;
    return parse_inline(text);
}

namespace {

template <class Media>
[[gnu::noinline]] void build_media(BlockKind& kind, Attrs& attrs, std::optional<Inlines> caption) {
    Media& media = kind.emplace<Media>();
    media.src = std::string(attrs.get("src").value_or(""));
    attrs.pairs.erase("src");
    media.meta = extract_media_meta(attrs);
    media.attrs = std::move(attrs);
    media.caption = std::move(caption);
}

}  // namespace

void BlockParser::build_directive(BlockKind& kind, std::string_view name, Attrs& attrs, std::string_view text,
                                  std::size_t directive_line, std::size_t body_end) {
    std::size_t body = directive_line + 1;
    using namespace kwo_core;
    if (name == directive_word<Section>()) return build_section(kind, attrs, text, body, body_end);
    if (name == directive_word<Callout>()) return build_callout(kind, attrs, body, body_end);
    if (name == directive_word<Table>()) return build_table(kind, attrs, text, body, body_end);
    if (name == directive_word<Figure>()) return build_media<Figure>(kind, attrs, parse_optional_title(text));
    if (name == directive_word<Audio>()) return build_media<Audio>(kind, attrs, parse_optional_title(text));
    if (name == directive_word<Video>()) return build_media<Video>(kind, attrs, parse_optional_title(text));
    if (name == directive_word<CodeBlock>()) return build_code(kind, attrs, body, body_end);
    // Semantic types are tried only after every fixed kind word; any other name falls to
    // build_unknown_directive.
    if (auto type = semantic_block_type(name)) return build_semantic_block(kind, *type, attrs, text, body, body_end);
    build_unknown_directive(kind, directive_line);
}

// Section bodies are nested texts; a section without body has no children.
void BlockParser::build_section(BlockKind& kind, Attrs& attrs, std::string_view text, std::size_t begin,
                                std::size_t end) {
    auto& section = kind.emplace<kwo_core::Section>();
    section.attrs = std::move(attrs);
    section.title = parse_inline(text);
    if (begin == end) return;
    // The body lines are gathered as views in the shared scratch line list and parsed as a nested
    // text, drawing on the nesting budget.
    NestedLines body(scratch_.lines);
    for (std::size_t i = begin; i < end; ++i) body.add(lines_[i].text);
    section.children = parse_nested_text(body);
}

[[gnu::noinline]] void BlockParser::build_callout(BlockKind& kind, Attrs& attrs, std::size_t begin,
                                                  std::size_t end) {
    auto& callout = kind.emplace<kwo_core::Callout>();
    // The type is read before attrs is moved from, which leaves it unspecified; "type" itself
    // stays in callout.attrs.
    callout.callout_type = callout_type(attrs);
    callout.attrs = std::move(attrs);
    callout.content = parse_body_inline(begin, end);
}

[[gnu::noinline]] void BlockParser::build_code(BlockKind& kind, Attrs& attrs, std::size_t begin, std::size_t end) {
    auto& code = kind.emplace<kwo_core::CodeBlock>();
    if (auto lang = attrs.get("lang")) code.lang = std::string(*lang);
    code.attrs = std::move(attrs);
    // The code is not passed through inline parsing, so marks in it stay as written.
    code.code = join_line_texts(lines_, begin, end, '\n');
}

[[gnu::noinline]] void BlockParser::build_semantic_block(BlockKind& kind, SemanticBlockType type, Attrs& attrs,
                                                         std::string_view text, std::size_t begin,
                                                         std::size_t end) {
    auto& block = kind.emplace<kwo_core::SemanticBlock>();
    block.block_type = type;
    block.attrs = std::move(attrs);
    block.title = parse_optional_title(text);
    block.content = parse_body_inline(begin, end);
}

// Unknown directive: the line shows as written; its body is dropped.
[[gnu::noinline]] void BlockParser::build_unknown_directive(BlockKind& kind, std::size_t directive_line) {
    // The whole head line, "@" and any attribute list included, is parsed as inline text, so marks
    // on it still take effect.
    kind.emplace<kwo_core::Paragraph>().content = parse_inline(lines_[directive_line].text);
}

[[gnu::noinline]] void BlockParser::build_table(BlockKind& kind, Attrs& attrs, std::string_view text,
                                                std::size_t begin, std::size_t end) {
    auto& table = kind.emplace<kwo_core::Table>();
    table.attrs = std::move(attrs);
    table.caption = parse_optional_title(text);
    std::size_t rows = 0;
    // Counts the rows that are not separators; one becomes the header, so the reserve is one less.
    // E.g. «|a|b|», «|---|---|», «|1|2|», «|3|4|» give 3 and a reserve of 2; no rows reserve 0
    // rather than wrapping below zero.
    for (std::size_t i = begin; i < end; ++i) rows += !is_table_separator(trim(lines_[i].text));
    table.rows.reserve(rows > 0 ? rows - 1 : 0);
    // If the body is empty or holds only separators, no row is ever read and headers keep their
    // default value.
    bool have_header = false;
    for (std::size_t i = begin; i < end; ++i) {
        std::string_view row_text = trim(lines_[i].text);
        if (is_table_separator(row_text)) continue;
        // The first row is the header, even after a separator line.
        if (have_header) {
            table.rows.push_back(read_table_row(row_text));
        } else {
            table.headers = read_table_row(row_text);
            have_header = true;
        }
    }
}

// Bars at both ends go; every other bar splits a cell. Cells are not counted.
kwo_core::Row BlockParser::read_table_row(std::string_view line) {
    // Whole runs of bars go at each end: «||a|b||» becomes «a|b». A line of bars only becomes
    // empty, and find_last_not_of then gives npos, whose + 1 wraps to 0.
    std::size_t first = line.find_first_not_of('|');
    line = first == std::string_view::npos ? std::string_view{} : line.substr(first);
    line = line.substr(0, line.find_last_not_of('|') + 1);
    kwo_core::Row row;
    row.reserve(kwo_core::count_byte<'|'>(line) + 1);
    std::size_t start = 0;
    while (true) {
        std::size_t bar = line.find('|', start);
        std::size_t stop = bar == std::string_view::npos ? line.size() : bar;
        // Each cell is trimmed and inline-parsed; an empty line still gives one empty cell, and
        // two adjacent bars give an empty cell between them.
        row.push_back(parse_inline(trim(line.substr(start, stop - start))));
        if (bar == std::string_view::npos) return row;
        start = bar + 1;
    }
}

}  // namespace kwo_parser
