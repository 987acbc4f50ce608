#pragma once
// Source lines and the tests that classify a single line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kwo_parser {

// One line of a text: its bytes without the line feed (a carriage return before the
// line feed stays) and the offset where it starts in that text.
struct Line {
    std::string_view text;
    std::uint64_t start = 0;

    std::uint64_t end() const { return start + text.size(); }
};

using Lines = std::vector<Line>;

// Splits at every line feed. A final line feed opens no further line; an empty text
// is one empty line.
Lines split_lines(std::string_view text);

// Splits a text as split_lines does, a batch of lines at a time: a parser that drops
// the lines it has read keeps a few kilobytes of them, in the cache, instead of a
// list as long as the text.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view text) : text_(text) {}
    // Appends the next `most` lines or fewer to `lines`; false when none was left.
    bool split_more(Lines& lines, std::size_t most);

private:
    std::string_view text_;
    std::size_t start_ = 0;
    bool split_any_ = false;
    bool done_ = false;
};

// The lines of the text that `pieces` would form when joined with line feeds, with
// offsets counted in that joined text. The pieces hold no line feed, so no copy of
// the joined text is needed.
Lines nested_text_lines(const std::vector<std::string_view>& pieces);
// The same one piece at a time: each piece is added at `offset`, which moves past it
// and its line feed; once all are added, end_nested_lines drops an empty last line
// (the empty remainder after a final line feed).
inline void add_nested_line(Lines& lines, std::uint64_t& offset, std::string_view piece) {
    lines.push_back({piece, offset});
    offset += piece.size() + 1;
}
inline void end_nested_lines(Lines& lines) {
    if (lines.size() > 1 && lines.back().text.empty()) lines.pop_back();
}

// Joins the pieces with `separator` into one new string.
std::string join_pieces(const std::vector<std::string_view>& pieces, char separator);
std::string join_line_texts(const Lines& lines, std::size_t begin, std::size_t end, char separator);
// The same, appended to `out`.
void append_joined(std::string& out, const std::vector<std::string_view>& pieces, char separator);
void append_joined(std::string& out, const Lines& lines, std::size_t begin, std::size_t end, char separator);

struct MetadataEntry {
    std::string_view key;
    std::string_view value;
};

// "#key: value" with a key of word characters only.
std::optional<MetadataEntry> read_metadata_line(std::string_view line);
inline bool is_metadata_line(std::string_view line) { return read_metadata_line(line).has_value(); }

// Three or more "-" and nothing else once trimmed.
bool is_thematic_break_line(std::string_view line);
// Begins, after indentation, with three backticks.
bool opens_fence(std::string_view line);
// Three or more backticks, nothing else but white space around them.
bool closes_fence(std::string_view line);
// "- text" or a lone "-".
bool is_bullet_item_line(std::string_view line);
// The line is `mark` alone, or `mark` and the carriage return of a CRLF line end.
bool is_lone_mark(std::string_view line, char mark);
// «> text» or a lone ">": the lines a block quote is made of.
bool is_quote_line(std::string_view line);
// What a quote line gives its nested text: the line after "> ".
std::string_view quote_line_content(std::string_view line);
// Two spaces and something more: a line that continues a bulleted item.
bool is_continuation_line(std::string_view line);
// What a continuation line gives the item's nested text: the line without indentation.
std::string_view continuation_content(std::string_view line);
// Digits, ". ", after indentation.
bool is_ordered_list_line(std::string_view line);

inline bool begins_with(std::string_view text, std::string_view prefix) {
    // Inline, so that the comparison with a literal prefix is a few byte compares.
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace kwo_parser
