#pragma once
// The Markdown renderer's output: text written into nested levels, each of which prefixes
// its lines (a block quote with "> ", or ">" on an empty line; a list item's content with
// spaces). Every line is written once, with the prefix of all open levels, so nesting
// costs no copies: time stays linear in the output at any depth.
//
// Each level's text obeys the rules of a quoted or indented block: a line feed ends a
// line and takes one carriage return before it away; a quote drops the white space at
// the end of its text, and writes nothing when only white space remains. To drop it
// without taking anything back, white space is held until text that is not white space
// follows; a quote that closes discards what it holds.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kwo_markdown {

class PrefixedText {
public:
    explicit PrefixedText(std::string& out);

    // Text of the innermost open level.
    void write(std::string_view text);
    void write(std::size_t count, char c);

    void open_quote();
    void open_indent(std::size_t spaces);
    void close();  // the innermost level

    // What the innermost level's own text ends with, for the separators between blocks.
    bool empty() const { return levels_[open_.back()].tail.written == 0; }
    bool ends_with_line_feed() const;
    bool ends_with_blank_line() const;

    // The document's end: its trailing white space goes, and one line feed ends it when
    // anything was written.
    void finish();

private:
    struct Tail {
        std::size_t written = 0;  // bytes of the level's own text so far
        char last = 0;
        char before_last = 0;
    };
    struct Level {
        std::size_t parent = 0;
        std::size_t indent = 0;  // spaces; 0 for a quote (and the document)
        bool quote = false;
        std::size_t strips = 0;  // levels that each take one carriage return off a line
        std::size_t solid_at_open = 0;
        bool prefix_built = false;
        std::string prefix;      // of every level from the outermost, for a line with text
        Tail tail;
    };
    struct Held {
        std::size_t level;
        std::size_t begin;
        std::size_t end;
    };

    void open(bool quote, std::size_t spaces);
    void note_tail(Tail& tail, std::string_view text);
    void hold(std::size_t level, std::string_view space);
    void release_held();
    void emit(std::size_t level, std::string_view text);
    void start_line(std::size_t level);
    void end_line(std::size_t level);
    const std::string& prefix(std::size_t level);

    std::string& out_;
    std::vector<Level> levels_;       // every level opened, by id; 0 is the document
    std::vector<std::size_t> open_;   // ids of the open levels, outermost first
    std::string held_text_;           // white space not yet written
    std::vector<Held> held_;
    std::size_t solid_ = 0;           // writes that held text other than white space
    bool line_started_ = false;       // the current line's prefix is written
    std::size_t carriage_returns_ = 0;  // at the end of the current line, not yet written
};

}  // namespace kwo_markdown
