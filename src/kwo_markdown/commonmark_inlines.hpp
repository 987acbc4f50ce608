#pragma once
// Inline content in CommonMark form, for the "commonmark" output.
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/ast.hpp"

namespace kwo_markdown {

// Text with every ASCII punctuation character backslash-escaped, so that no
// character of it opens markup. A line feed stays one unless it would leave an
// empty line (then a character reference); on a single line it is a space.
void append_escaped_text(std::string& out, std::string_view text, bool single_line);

// Writes inlines; footnote contents are collected into `footnotes` (their number is
// their position there plus one) for the caller to write as definitions.
class CommonMarkInlines {
public:
    // `single_line`: for headings and table cells, every break is a space.
    // `in_cell`: a table cell, where a "|" even inside code must be escaped.
    CommonMarkInlines(std::vector<std::string>& footnotes, bool single_line, bool in_cell = false)
        : footnotes_(footnotes), single_line_(single_line), in_cell_(in_cell) {}
    void write(std::string& out, const kwo_core::Inlines& inlines);

private:
    // `parent_mark` is the delimiter character of the emphasis or strong around, or 0.
    void write_nested(std::string& out, const kwo_core::Inlines& inlines, int depth, char parent_mark);
    void write_one(std::string& out, const kwo_core::Inline& node, int depth, char parent_mark);

    std::vector<std::string>& footnotes_;
    bool single_line_;
    bool in_cell_;
};

// The fence for literal code: `mark` repeated once more than its longest run in
// `text`, at least `minimum` times.
std::string fence_for(std::string_view text, char mark, std::size_t minimum);

}  // namespace kwo_markdown
