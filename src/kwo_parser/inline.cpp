#include "inline.hpp"

#include <iterator>
#include <optional>

#include "../kwo_core/byte_scan.hpp"
#include "../kwo_core/unicode.hpp"

namespace kwo_parser {

using kwo_core::Inlines;

namespace {

// The next byte at or after `from` that may open a construct or an escape; every
// other byte is plain text. An image's "![" and a reference's "@ref[" are found by
// their "[": no mark byte stands between their first byte and it.
std::size_t next_mark_byte(std::string_view text, std::size_t from, std::size_t end) {
    return kwo_core::find_any_byte<'*', '`', '[', '~', '\\'>(text, from, end);
}

}  // namespace

// A list's nodes are constructs, and the texts before each try at a construct or an
// escape and after the last. A try starts at a "*", "`", "~", "[" (links, images,
// references) or "\\" of its own; one that succeeds also spends a closing "*", "`" or
// "~" (so two of those bytes give at most two nodes) or, for brackets, gives two nodes
// from one "[". Hence at most one node per "*", "`", "~" and "\\", two per "[", plus one.
std::size_t InlineParser::node_bound(std::string_view text) {
    return kwo_core::count_bytes<'*', '`', '~', '[', '[', '\\'>(text) + 1;
}

std::size_t InlineParser::MarkerSearch::next(std::string_view text, std::size_t from) {
    // found_ is npos after a failed search, so every later offset is covered.
    if (asked_ && from >= from_ && from <= found_) return found_;
    asked_ = true;
    from_ = from;
    found_ = text.find(marker_, from);
    return found_;
}

InlineParser::InlineParser(std::string_view text, NestingBudget& nesting, Inlines& scratch)
    : text_(text), nesting_(nesting), scratch_(scratch) {}

// The top-level list is built in place, allocated once at a bound on its length.
Inlines InlineParser::parse() {
    Inlines top;
    std::size_t bound = node_bound(text_);
    top.reserve(bound);
    if (bound == 1) {
        // No mark byte: the text is one plain text node, found without a second scan.
        if (!text_.empty()) top.emplace_back(kwo_core::Text{std::string(text_)});
        return top;
    }
    out_ = &top;
    parse_range(0, text_.size());
    return top;
}

Inlines parse_inlines(std::string_view text, NestingBudget& nesting) {
    Inlines scratch;
    return parse_inlines(text, nesting, scratch);
}

Inlines parse_inlines(std::string_view text, NestingBudget& nesting, Inlines& scratch) {
    return InlineParser(text, nesting, scratch).parse();
}

void InlineParser::parse_range(std::size_t begin, std::size_t end) {
    Scan scan{begin, begin, end};
    while (scan.pos < scan.end) {
        skip_plain_text(scan);
        if (scan.pos >= scan.end) break;
        if (text_[scan.pos] == '\\') {
            escape(scan);
            continue;
        }
        std::size_t marker = scan.pos;
        flush_text(scan, scan.pending);
        scan.pending = marker;
        if (complete_construct(scan)) scan.pending = scan.pos;
    }
    flush_text(scan, scan.pending);
}

// The range's nodes are the top of the scratch list: moved into a list of their own,
// allocated once at its final size.
Inlines InlineParser::take_nodes_from(std::size_t first) {
    Inlines range;
    range.reserve(scratch_.size() - first);
    auto begin = scratch_.begin() + static_cast<std::ptrdiff_t>(first);
    range.insert(range.end(), std::make_move_iterator(begin), std::make_move_iterator(scratch_.end()));
    scratch_.erase(begin, scratch_.end());
    return range;
}

Inlines InlineParser::parse_nested(Range content) {
    NestingLevel level(nesting_);
    if (level) {
        // Nested content gathers on the scratch list, above the ranges that enclose it.
        Inlines* outer = out_;
        std::size_t first = scratch_.size();
        out_ = &scratch_;
        parse_range(content.begin, content.end);
        out_ = outer;
        return take_nodes_from(first);
    }
    Inlines literal;
    if (content.end > content.begin) {
        literal.emplace_back(kwo_core::Text{std::string(text_.substr(content.begin, content.end - content.begin))});
    }
    return literal;
}

// "*", "`", "~" and "[" always try a construct, which begins with "!" before a "[" or
// "@ref" before it when those follow the plain text; "\\" escapes unless it is last.
void InlineParser::skip_plain_text(Scan& scan) const {
    std::size_t pos = next_mark_byte(text_, scan.pos, scan.end);
    if (pos + 1 == scan.end && text_[pos] == '\\') pos = scan.end;  // nothing to escape
    if (pos < scan.end && text_[pos] == '[') {
        if (pos >= scan.pos + 4 && text_.substr(pos - 4, 4) == "@ref") pos -= 4;
        else if (pos > scan.pos && text_[pos - 1] == '!') pos -= 1;
    }
    scan.pos = pos;
}

void InlineParser::escape(Scan& scan) {
    flush_text(scan, scan.pending);
    std::size_t len;
    kwo_core::decode_utf8(text_, scan.pos + 1, len);
    scan.pending = scan.pos + 1;
    scan.pos = std::min(scan.pos + 1 + len, scan.end);
}

void InlineParser::flush_text(Scan& scan, std::size_t start) {
    if (scan.pos > start) out_->emplace_back(kwo_core::Text{std::string(text_.substr(start, scan.pos - start))});
}

// Tries the construct whose marker is at scan.pos. On success the node is appended
// and scan.pos is past it; otherwise scan.pos is past the marker, which stays text.
bool InlineParser::complete_construct(Scan& scan) {
    std::size_t at = scan.pos;
    std::string_view rest = text_.substr(at, scan.end - at);
    if (rest.substr(0, 2) == "**") {
        if (auto content = parse_delimited(scan, 2, strong_closer_)) {
            out_->emplace_back(kwo_core::Strong{parse_nested(*content)});
            return true;
        }
        scan.pos = at + 2;
    } else if (rest[0] == '*') {
        if (auto content = parse_delimited(scan, 1, emphasis_closer_)) {
            out_->emplace_back(kwo_core::Emphasis{parse_nested(*content)});
            return true;
        }
        scan.pos = at + 1;
    } else if (rest[0] == '`') {
        if (auto content = parse_delimited(scan, 1, code_closer_)) {
            out_->emplace_back(kwo_core::InlineCode{std::string(text_.substr(content->begin, content->end - content->begin))});
            return true;
        }
        scan.pos = at + 1;
    } else if (rest[0] == '!') {
        if (complete_image_or_link(scan, at, true)) return true;
        scan.pos = at + 2;
    } else if (rest[0] == '[') {
        if (complete_image_or_link(scan, at, false)) return true;
        scan.pos = at + 1;
    } else if (rest[0] == '@') {
        if (complete_reference(scan)) return true;
        scan.pos = at + 5;
    } else {  // "~"
        if (auto content = parse_delimited(scan, 1, footnote_closer_)) {
            out_->emplace_back(kwo_core::Footnote{parse_nested(*content)});
            return true;
        }
        scan.pos = at + 1;
    }
    return false;
}

// «![alt](src)» and «[text](url)»: the first "]", a "(" right after it, then the
// first ")". Brackets do not nest.
bool InlineParser::complete_image_or_link(Scan& scan, std::size_t opener, bool image) {
    std::size_t inner = opener + (image ? 2 : 1);
    std::size_t close = bracket_closer_.next(text_, inner);
    if (close == std::string_view::npos || close >= scan.end) return false;
    if (close + 1 >= scan.end || text_[close + 1] != '(') return false;
    std::size_t paren = paren_closer_.next(text_, close + 2);
    if (paren == std::string_view::npos || paren >= scan.end) return false;
    std::string address(text_.substr(close + 2, paren - close - 2));
    if (image) {
        out_->emplace_back(kwo_core::Image{std::string(text_.substr(inner, close - inner)), std::move(address)});
    } else {
        out_->emplace_back(kwo_core::Link{parse_nested({inner, close}), std::move(address)});
    }
    scan.pos = paren + 1;
    return true;
}

bool InlineParser::complete_reference(Scan& scan) {
    std::size_t inner = scan.pos + 5;
    std::size_t close = bracket_closer_.next(text_, inner);
    if (close == std::string_view::npos || close >= scan.end) return false;
    out_->emplace_back(kwo_core::Reference{std::string(text_.substr(inner, close - inner))});
    scan.pos = close + 1;
    return true;
}

std::optional<InlineParser::Range> InlineParser::parse_delimited(Scan& scan, std::size_t offset,
                                                                 MarkerSearch& closer) {
    std::size_t content = scan.pos + offset;
    if (content >= scan.end) return std::nullopt;
    std::size_t found = closer.next(text_, content);
    std::size_t width = &closer == &strong_closer_ ? 2 : 1;
    if (found == std::string_view::npos || found + width > scan.end) return std::nullopt;
    if (width == 2) {
        // A two-character closer is the last two characters of its run: in «***a***»
        // the strong content is «*a*».
        found = std::min(star_run_end(found), scan.end) - 2;
    }
    scan.pos = found + width;
    return Range{content, found};
}

std::size_t InlineParser::star_run_end(std::size_t pos) {
    if (pos >= star_run_from_ && pos < star_run_to_) return star_run_to_;
    std::size_t end = pos;
    while (end < text_.size() && text_[end] == '*') ++end;
    star_run_from_ = pos;
    star_run_to_ = end;
    return end;
}

}  // namespace kwo_parser
