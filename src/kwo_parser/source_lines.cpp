/*
 * Splits text into Line records and classifies single lines for the parser. LineSplitter walks the
 * text from start_, one line feed at a time. split_lines runs it once over the whole text, while a
 * streaming parser calls split_more again and again for batches. The join helpers share one
 * template that sizes the output before it appends anything. The line tests look only at the bytes
 * of the one line they are given.
 */
#include "source_lines.hpp"

#include <algorithm>

#include "../kwo_core/byte_scan.hpp"
#include "../kwo_core/unicode.hpp"

namespace kwo_parser {

using kwo_core::trim;
using kwo_core::trim_start;

Lines split_lines(std::string_view text) {
    Lines lines;
    // One more slot than there are line feeds holds every line, and passing that capacity as the
    // batch limit lets a single split_more call take them all: "a\nb\n" has two feeds, room for
    // three, and gives two lines.
    lines.reserve(kwo_core::count_byte<'\n'>(text) + 1);
    LineSplitter(text).split_more(lines, lines.capacity());
    return lines;
}

bool LineSplitter::split_more(Lines& lines, std::size_t most) {
    std::size_t added = 0;
    for (; !done_ && added < most; ++added) {
        std::size_t feed = kwo_core::find_any_byte<'\n'>(text_, start_, text_.size());
        // With no feed left, the splitter is done, but the piece up to the end is still pushed
        // below. It is skipped only when it is the empty remainder after a line feed; an empty
        // text has split nothing yet, so it gives one empty line at offset 0.
        if (feed == text_.size()) {
            done_ = true;
            // The piece after a final line feed is no line, unless it is the only one.
            if (start_ == text_.size() && split_any_) break;
        }
        lines.push_back({text_.substr(start_, feed - start_), start_});
        split_any_ = true;
        start_ = feed + 1;
    }
    // Only pushed lines count, so a call that meets just the empty remainder after a final feed
    // returns false.
    return added > 0;
}

Lines nested_text_lines(const std::vector<std::string_view>& pieces) {
    Lines lines;
    lines.reserve(pieces.size());
    std::uint64_t offset = 0;
    for (std::string_view piece : pieces) add_nested_line(lines, offset, piece);
    end_nested_lines(lines);
    return lines;
}

namespace {

// Appends the `count` texts that `text_at(i)` gives, with `separator` between them.
template <class TextAt>
void append_joined_texts(std::string& out, std::size_t count, char separator, TextAt text_at) {
    // The final size is summed first so the string grows at most once; count pieces need count - 1
    // separators, so "ab" and "c" add 3 + 1 = 4 bytes.
    std::size_t size = out.size() + (count > 0 ? count - 1 : 0);
    for (std::size_t i = 0; i < count; ++i) size += text_at(i).size();
    out.reserve(size);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out.push_back(separator);
        out.append(text_at(i));
    }
}

}  // namespace

void append_joined(std::string& out, const std::vector<std::string_view>& pieces, char separator) {
    append_joined_texts(out, pieces.size(), separator, [&](std::size_t i) { return pieces[i]; });
}

void append_joined(std::string& out, const Lines& lines, std::size_t begin, std::size_t end, char separator) {
    // An end at or before begin joins nothing and leaves out unchanged.
    append_joined_texts(out, end > begin ? end - begin : 0, separator,
                        [&](std::size_t i) { return lines[begin + i].text; });
}

std::string join_pieces(const std::vector<std::string_view>& pieces, char separator) {
    std::string out;
    append_joined(out, pieces, separator);
    return out;
}

std::string join_line_texts(const Lines& lines, std::size_t begin, std::size_t end, char separator) {
    std::string out;
    append_joined(out, lines, begin, end, separator);
    return out;
}

std::optional<MetadataEntry> read_metadata_line(std::string_view line) {
    if (line.empty() || line[0] != '#') return std::nullopt;
    // The search starts past '#', and only the first colon splits: "#title: Hello" gives key
    // "title" and trimmed value "Hello", and later colons stay in the value.
    std::size_t colon = line.find(':', 1);
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view key = trim(line.substr(1, colon - 1));
    if (key.empty()) return std::nullopt;
    for (std::size_t pos = 0; pos < key.size();) {
        std::size_t len;
        // Each code point is decoded from UTF-8 and tested, so non-ASCII word characters are
        // allowed; len moves pos past that code point's bytes.
        if (!kwo_core::is_word_char(kwo_core::decode_utf8(key, pos, len))) return std::nullopt;
        pos += len;
    }
    return MetadataEntry{key, trim(line.substr(colon + 1))};
}

bool is_thematic_break_line(std::string_view line) {
    std::string_view rest = trim_start(line);
    // Cheap rejection before trimming the end of a long line.
    if (!begins_with(rest, "---")) return false;
    rest = trim(rest);
    // The trimmed line already starts with "---", so only a non-dash byte rejects it: "  ----  "
    // passes, "--- x" fails.
    return rest.find_first_not_of('-') == std::string_view::npos;
}

bool opens_fence(std::string_view line) { return begins_with(trim_start(line), "```"); }

bool closes_fence(std::string_view line) {
    if (!opens_fence(line)) return false;
    // The opens_fence check guarantees three backticks, so this rejects only lines with more text,
    // such as a word after the fence.
    return trim(line).find_first_not_of('`') == std::string_view::npos;
}

bool is_lone_mark(std::string_view line, char mark) {
    // A carriage return left by a CRLF line end changes nothing.
    return !line.empty() && line[0] == mark && (line.size() == 1 || (line.size() == 2 && line[1] == '\r'));
}

bool is_quote_line(std::string_view line) { return is_lone_mark(line, '>') || begins_with(line, "> "); }

std::string_view quote_line_content(std::string_view line) {
    // The offset is clamped to the line's size, so a lone ">" gives an empty line.
    return line.substr(std::min<std::size_t>(2, line.size()));
}

bool is_continuation_line(std::string_view line) {
    // A line of only white space is no continuation, even when it begins with two spaces.
    return begins_with(line, "  ") && !kwo_core::is_blank(line);
}

std::string_view continuation_content(std::string_view line) { return kwo_core::trim_start(line); }

bool is_bullet_item_line(std::string_view line) { return is_lone_mark(line, '-') || begins_with(line, "- "); }

bool is_ordered_list_line(std::string_view line) {
    // The first ". " has only digits before it exactly when the text opens with a run
    // of digits followed by ". ": digits hold no full stop.
    std::string_view rest = trim_start(line);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // At least one digit is needed, so a bare ". " opens no ordered item, while "12. x" does.
    return digits > 0 && begins_with(rest.substr(digits), ". ");
}

}  // namespace kwo_parser
