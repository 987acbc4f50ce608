#include "commonmark_inlines.hpp"

#include <algorithm>
#include <variant>

#include "../kwo_core/text.hpp"
#include "../kwo_html/emit_url.hpp"

namespace kwo_markdown {

namespace {

using namespace kwo_core;

// Emphasis nested deeper than this is written without further delimiters.
constexpr int kMaxInlineNesting = 64;

bool is_ascii_punctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// A link destination: in angle brackets (which allow spaces), with the characters
// that would end it escaped; line breaks, which no destination may hold, become %0A.
void append_destination(std::string& out, std::string_view url) {
    out += '<';
    for (char c : url) {
        if (c == '\n') out += "%0A";
        else if (c == '\r') out += "%0D";
        else {
            if (c == '<' || c == '>' || c == '\\') out += '\\';
            out += c;
        }
    }
    out += '>';
}

// True when the line feed at `i` would leave an empty line: the output already
// ends a line, or nothing but spaces stands before the next line feed.
bool would_leave_empty_line(const std::string& out, std::string_view text, std::size_t i) {
    if (out.empty() || out.back() == '\n') return true;
    std::size_t next = text.find_first_not_of(" \t\r", i + 1);
    return next != std::string_view::npos && text[next] == '\n';
}

}  // namespace

void append_escaped_text(std::string& out, std::string_view text, bool single_line) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r') {
            // A line feed that would end the paragraph is written as a character
            // reference; in a heading or a cell every line feed is a space.
            if (single_line) out += ' ';
            else if (c == '\r') out += "&#13;";
            else if (would_leave_empty_line(out, text, i)) out += "&#10;";
            else out += c;
            continue;
        }
        if (is_ascii_punctuation(c)) out += '\\';
        out += c;
    }
}

std::string fence_for(std::string_view text, char mark, std::size_t minimum) {
    std::size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == mark ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return std::string(std::max(minimum, longest + 1), mark);
}

void CommonMarkInlines::write(std::string& out, const Inlines& inlines) { write_nested(out, inlines, 0, 0); }

// Only the first and last inline touch the delimiters around them.
void CommonMarkInlines::write_nested(std::string& out, const Inlines& inlines, int depth, char parent_mark) {
    for (std::size_t i = 0; i < inlines.size(); ++i) {
        bool at_edge = i == 0 || i + 1 == inlines.size();
        write_one(out, inlines[i], depth, at_edge ? parent_mark : 0);
    }
}

void CommonMarkInlines::write_one(std::string& out, const Inline& node, int depth, char parent_mark) {
    if (depth > kMaxInlineNesting) {
        std::string plain;
        append_inlines_text(plain, Inlines{node}, TextStyle::Plain);
        append_escaped_text(out, plain, single_line_);
        return;
    }
    if (auto* text = std::get_if<Text>(&node)) {
        append_escaped_text(out, text->text, single_line_);
    } else if (auto* em = std::get_if<Emphasis>(&node)) {
        // "_" inside a "*" delimiter, so that the two runs do not merge into one.
        char mark = parent_mark == '*' ? '_' : '*';
        out += mark;
        write_nested(out, em->content, depth + 1, mark);
        out += mark;
    } else if (auto* strong = std::get_if<Strong>(&node)) {
        out += "**";
        write_nested(out, strong->content, depth + 1, '*');
        out += "**";
    } else if (auto* code = std::get_if<InlineCode>(&node)) {
        std::string fence = fence_for(code->code, '`', 1);
        const std::string& c = code->code;
        bool pad = !c.empty() && (c.front() == '`' || c.back() == '`' ||
                                  (c.front() == ' ' && c.back() == ' ' && c.find_first_not_of(' ') != std::string::npos));
        out += fence;
        if (pad) out += ' ';
        // A code span shows line ends as spaces; written as spaces, no line of it
        // can start a fence or any other block. In a table cell a "|" would end
        // the cell even inside code: the table reads "\|" as "|".
        for (char ch : c) {
            if (ch == '|' && in_cell_) out += '\\';
            out += ch == '\n' || ch == '\r' ? ' ' : ch;
        }
        if (pad) out += ' ';
        out += fence;
    } else if (auto* link = std::get_if<Link>(&node)) {
        out += '[';
        write_nested(out, link->text, depth + 1, 0);
        out += "](";
        append_destination(out, kwo_html::safe_url(link->url));
        out += ')';
    } else if (auto* image = std::get_if<Image>(&node)) {
        out += "![";
        append_escaped_text(out, image->alt, true);
        out += "](";
        append_destination(out, kwo_html::safe_url(image->src));
        out += ')';
    } else if (auto* ref = std::get_if<Reference>(&node)) {
        // The target is both the fragment and the visible text.
        out += '[';
        append_escaped_text(out, ref->target, true);
        out += "](";
        append_destination(out, "#" + ref->target);
        out += ')';
    } else if (auto* note = std::get_if<Footnote>(&node)) {
        std::string body;
        write_nested(body, note->content, depth + 1, 0);
        footnotes_.push_back(std::move(body));
        out += "[^";
        out += std::to_string(footnotes_.size());
        out += ']';
    } else if (single_line_) {
        out += ' ';
    } else if (std::holds_alternative<SoftBreak>(node)) {
        out += '\n';
    } else {
        out += "\\\n";
    }
}

}  // namespace kwo_markdown
