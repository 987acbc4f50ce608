#include "source_lines.hpp"

#include <algorithm>

#include "../kwo_core/byte_scan.hpp"
#include "../kwo_core/unicode.hpp"

namespace kwo_parser {

using kwo_core::trim;
using kwo_core::trim_start;

Lines split_lines(std::string_view text) {
    Lines lines;
    lines.reserve(kwo_core::count_byte<'\n'>(text) + 1);
    std::size_t start = 0;
    while (true) {
        std::size_t feed = kwo_core::find_any_byte<'\n'>(text, start, text.size());
        if (feed == text.size()) {
            // The piece after a final line feed is no line, unless it is the only one.
            if (start < text.size() || lines.empty()) lines.push_back({text.substr(start), start});
            return lines;
        }
        lines.push_back({text.substr(start, feed - start), start});
        start = feed + 1;
    }
}

Lines nested_text_lines(const std::vector<std::string_view>& pieces) {
    Lines lines;
    lines.reserve(pieces.size());
    std::uint64_t offset = 0;
    for (std::string_view piece : pieces) {
        lines.push_back({piece, offset});
        offset += piece.size() + 1;
    }
    // Joined, an empty last piece is the empty remainder after a final line feed.
    if (lines.size() > 1 && lines.back().text.empty()) lines.pop_back();
    return lines;
}

std::string join_pieces(const std::vector<std::string_view>& pieces, char separator) {
    std::size_t size = pieces.empty() ? 0 : pieces.size() - 1;
    for (std::string_view piece : pieces) size += piece.size();
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out.push_back(separator);
        out.append(pieces[i]);
    }
    return out;
}

std::string join_line_texts(const Lines& lines, std::size_t begin, std::size_t end, char separator) {
    std::size_t size = end > begin ? end - begin - 1 : 0;
    for (std::size_t i = begin; i < end; ++i) size += lines[i].text.size();
    std::string out;
    out.reserve(size);
    for (std::size_t i = begin; i < end; ++i) {
        if (i > begin) out.push_back(separator);
        out.append(lines[i].text);
    }
    return out;
}

std::optional<MetadataEntry> read_metadata_line(std::string_view line) {
    if (line.empty() || line[0] != '#') return std::nullopt;
    std::size_t colon = line.find(':', 1);
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view key = trim(line.substr(1, colon - 1));
    if (key.empty()) return std::nullopt;
    for (std::size_t pos = 0; pos < key.size();) {
        std::size_t len;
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
    return rest.find_first_not_of('-') == std::string_view::npos;
}

bool opens_fence(std::string_view line) { return begins_with(trim_start(line), "```"); }

bool closes_fence(std::string_view line) {
    if (!opens_fence(line)) return false;
    return trim(line).find_first_not_of('`') == std::string_view::npos;
}

bool is_lone_mark(std::string_view line, char mark) {
    // A carriage return left by a CRLF line end changes nothing.
    return !line.empty() && line[0] == mark && (line.size() == 1 || (line.size() == 2 && line[1] == '\r'));
}

bool is_quote_line(std::string_view line) { return is_lone_mark(line, '>') || begins_with(line, "> "); }

std::string_view quote_line_content(std::string_view line) {
    return line.substr(std::min<std::size_t>(2, line.size()));
}

bool is_continuation_line(std::string_view line) {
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
    return digits > 0 && begins_with(rest.substr(digits), ". ");
}

}  // namespace kwo_parser
