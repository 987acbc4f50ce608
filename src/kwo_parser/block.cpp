#include "block.hpp"

#include "../kwo_core/unicode.hpp"
#include "inline.hpp"

namespace kwo_parser {

using kwo_core::Block;
using kwo_core::Blocks;
using kwo_core::is_blank;
using kwo_core::trim;
using kwo_core::trim_start;

namespace {

// Too deep to parse further: the nested text stays literal, in one paragraph.
[[gnu::noinline]] Blocks literal_nested_text(const Lines& nested) {
    std::string text = join_line_texts(nested, 0, nested.size(), '\n');
    Blocks flat;
    if (!is_blank(text)) {
        kwo_core::Inlines content;
        content.emplace_back(kwo_core::Text{std::move(text)});
        flat.emplace_back(kwo_core::Paragraph{std::move(content)}, kwo_core::Span{0, nested.back().end()});
    }
    return flat;
}

}  // namespace

BlockParser::BlockParser(const Lines& lines, NestingBudget& nesting, ParseScratch& scratch)
    : lines_(lines), nesting_(nesting), scratch_(scratch) {}

BlockParser::BlockParser(Lines& window, LineSplitter& splitter, NestingBudget& nesting, ParseScratch& scratch)
    : lines_(window), window_(&window), splitter_(&splitter), nesting_(nesting), scratch_(scratch) {}

namespace {

// Lines split at a time into the top-level window, and how many read lines may stay
// in it before they are dropped.
constexpr std::size_t kSplitBatch = 512;
constexpr std::size_t kKeptReadLines = 2048;

}  // namespace

bool BlockParser::split_to(std::size_t index) {
    if (!splitter_) return false;
    while (index >= window_->size())
        if (!splitter_->split_more(*window_, kSplitBatch)) return false;
    return true;
}

void BlockParser::parse_top_level(Blocks& out) {
    if (is_blank(line().text)) {
        ++pos_;
    } else {
        parse_block(out);
    }
    // No later block refers to the lines before the position (spans hold offsets).
    if (window_ && pos_ >= kKeptReadLines) {
        window_->erase(window_->begin(), window_->begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ = 0;
    }
}

BlockResult BlockParser::parse() && {
    kwo_core::Document doc;
    parse_into(doc);
    return BlockResult::ok(std::move(doc));
}

void BlockParser::parse_to(DocumentSink& sink) && {
    kwo_core::Document doc;
    read_metadata_header(doc.metadata);
    sink.header(doc.metadata);
    while (!at_end()) {
        // A block is built whole by one call and never looked at again.
        parse_top_level(doc.blocks);
        for (const Block& block : doc.blocks) sink.block(block);
        doc.blocks.clear();
    }
}

void BlockParser::parse_into(kwo_core::Document& doc) {
    read_metadata_header(doc.metadata);
    while (!at_end()) parse_top_level(doc.blocks);
}

void BlockParser::parse_blocks(Blocks& out) {
    while (!at_end()) {
        if (is_blank(line().text)) {
            ++pos_;
            continue;
        }
        parse_block(out);
    }
}

kwo_core::Span BlockParser::span_from(std::size_t first_line) const {
    return {lines_[first_line].start, lines_[pos_ - 1].end()};
}

kwo_core::Inlines BlockParser::parse_inline(std::string_view text) {
    return parse_inlines(text, nesting_, scratch_.inlines);
}

kwo_core::Inlines BlockParser::parse_joined_inline(std::size_t begin, std::size_t end, char separator) {
    if (begin == end) return {};
    if (end == begin + 1) return parse_inline(lines_[begin].text);
    scratch_.joined.clear();
    append_joined(scratch_.joined, lines_, begin, end, separator);
    return parse_inline(scratch_.joined);
}

// Metadata comes only from the unbroken run of metadata lines that opens the text.
[[gnu::noinline]] void BlockParser::read_metadata_header(kwo_core::StringMap& metadata) {
    while (!at_end()) {
        auto entry = read_metadata_line(line().text);
        if (!entry) return;
        metadata.insert_or_assign(std::string(entry->key), std::string(entry->value));
        ++pos_;
    }
}

// The line at the position is not blank. The raw first character decides for quotes,
// directives and bullets, so indentation turns those into paragraph text.
void BlockParser::parse_block(Blocks& out) {
    std::string_view text = line().text;
    if (is_thematic_break_line(text)) return parse_thematic_break(out);
    if (opens_fence(text)) return parse_fenced_code(out);
    if (text[0] == '>') {
        // «>x» is no quote line; it opens a paragraph instead, so the line is consumed.
        return is_quote_line(text) ? parse_block_quote(out) : parse_paragraph(out);
    }
    if (text[0] == '@') return parse_directive_into(out);
    if (is_bullet_item_line(text)) return parse_bulleted_list(out);
    if (is_ordered_list_line(text)) return parse_numbered_list(out);
    parse_paragraph(out);
}

[[gnu::noinline]] void BlockParser::parse_thematic_break(Blocks& out) {
    ++pos_;
    out.emplace_back(kwo_core::ThematicBreak{}, span_from(pos_ - 1));
}

[[gnu::noinline]] void BlockParser::parse_fenced_code(Blocks& out) {
    std::size_t first = pos_;
    std::string_view opening = trim_start(line().text);
    std::string_view lang = trim(opening.substr(std::min(opening.find_first_not_of('`'), opening.size())));
    ++pos_;
    std::size_t code_begin = pos_;
    std::size_t code_end = 0;
    while (true) {
        if (at_end()) {
            code_end = pos_;  // unclosed: the code runs to the end
            break;
        }
        bool closing = closes_fence(line().text);
        ++pos_;
        if (closing) {
            code_end = pos_ - 1;
            break;
        }
    }
    kwo_core::CodeBlock code;
    if (!lang.empty()) code.lang = std::string(lang);
    code.code = join_line_texts(lines_, code_begin, code_end, '\n');
    out.emplace_back(std::move(code), span_from(first));
}

void BlockParser::parse_block_quote(Blocks& out) {
    std::size_t first = pos_;
    NestedLines nested(scratch_.lines);
    while (!at_end() && is_quote_line(line().text)) {
        nested.add(quote_line_content(line().text));
        ++pos_;
    }
    emplace_block<kwo_core::BlockQuote>(out, span_from(first)).content = parse_nested_text(nested);
}

void BlockParser::parse_bulleted_list(Blocks& out) {
    std::size_t first = pos_;
    auto& items = emplace_block<kwo_core::List>(out, {}).items;
    items.reserve(count_bulleted_items());
    while (!at_end() && is_bullet_item_line(line().text)) parse_bulleted_item(items.emplace_back());
    // Nested parses build blocks of their own, so the list is still the last block.
    out.back().span = span_from(first);
}

void BlockParser::parse_bulleted_item(kwo_core::ListItem& item) {
    std::string_view text = line().text;
    ++pos_;
    if (is_lone_mark(text, '-')) return;  // a lone "-" takes no continuation lines
    item.content = parse_inline(trim(text.substr(2)));
    // Continuation lines lose all their indentation, so deeper indentation adds no
    // further level of its own.
    if (at_end() || !is_continuation_line(line().text)) return;
    NestedLines nested(scratch_.lines);
    while (!at_end() && is_continuation_line(line().text)) {
        nested.add(continuation_content(line().text));
        ++pos_;
    }
    item.children = parse_nested_text(nested);
}

[[gnu::noinline]] void BlockParser::parse_numbered_list(Blocks& out) {
    std::size_t first = pos_;
    kwo_core::List list{true, {}};
    std::size_t items = pos_;
    while (has_line(items) && is_ordered_list_line(lines_[items].text)) ++items;
    list.items.reserve(items - pos_);
    while (!at_end() && is_ordered_list_line(line().text)) {
        std::string_view text = line().text;
        list.items.emplace_back().content = parse_inline(trim(text.substr(text.find(". ") + 2)));
        ++pos_;
    }
    out.emplace_back(std::move(list), span_from(first));
}

bool BlockParser::ends_paragraph(std::string_view line) const {
    if (is_blank(line)) return true;
    if (line[0] == '>' || line[0] == '@') return true;
    if (is_bullet_item_line(line)) return true;
    if (begins_with(line, "```")) return true;
    if (begins_with(line, "---") && is_thematic_break_line(line)) return true;
    return is_ordered_list_line(line) || is_metadata_line(line);
}

// The first line is taken whatever it is: the dispatch only gets here with a line
// that opens no other block.
[[gnu::noinline]] void BlockParser::parse_paragraph(Blocks& out) {
    std::size_t first = pos_;
    if (is_metadata_line(line().text)) {
        // A metadata line after the header vanishes without a trace.
        ++pos_;
        return;
    }
    ++pos_;
    while (!at_end() && !ends_paragraph(line().text)) ++pos_;
    // Later lines keep their indentation and any carriage return.
    out.emplace_back(kwo_core::Paragraph{parse_joined_inline(first, pos_, ' ')}, span_from(first));
}

// The items of the bulleted list at the position.
std::size_t BlockParser::count_bulleted_items() {
    std::size_t items = 0;
    for (std::size_t at = pos_; has_line(at) && is_bullet_item_line(lines_[at].text);) {
        ++items;
        bool lone = is_lone_mark(lines_[at++].text, '-');
        while (!lone && has_line(at) && is_continuation_line(lines_[at].text)) ++at;
    }
    return items;
}

Blocks BlockParser::parse_nested_text(NestedLines& nested) {
    NestingLevel level(nesting_);
    const Lines& lines = nested.lines();
    if (!level) return literal_nested_text(lines);
    // A fresh parser over the nested text, header step included; its metadata goes.
    // It shares the scratch: no inline parse is under way at this point.
    BlockParser parser(lines, nesting_, scratch_);
    kwo_core::StringMap metadata;
    parser.read_metadata_header(metadata);
    Borrowed<Blocks> gathered(scratch_.blocks);
    parser.parse_blocks(*gathered);
    return exact_copy_of(*gathered);
}

}  // namespace kwo_parser
