/*
 * Splits both texts into lines that keep their line feeds, and skips the longest common head and
 * the longest common tail. What lies between becomes a single hunk: removed lines, then added
 * lines, framed by up to kContext lines of shared context. Lines are compared as views into the
 * inputs, so nothing is copied until the output is built.
 */
#include "cli_diff.hpp"

#include <algorithm>
#include <vector>

namespace kwo_cli {

namespace {

// Lines of unchanged context kept before and after the changed block.
constexpr std::size_t kContext = 3;

// Lines with their line feeds; a last line without one is marked as diff does.
std::vector<std::string_view> lines_of(std::string_view text) {
    // Each view keeps its line feed, so "a\nb" gives {"a\n", "b"}. A last line without a feed thus
    // never equals the same line with one. Empty text gives no lines.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t feed = text.find('\n');
        std::size_t size = feed == std::string_view::npos ? text.size() : feed + 1;
        lines.push_back(text.substr(0, size));
        text.remove_prefix(size);
    }
    return lines;
}

void append_line(std::string& out, char mark, std::string_view line) {
    out.push_back(mark);
    out.append(line);
    // A line without a feed can only be the last one, and it gets diff's marker line.
    if (!line.ends_with('\n')) out.append("\n\\ No newline at end of file\n");
}

// "start,count" of a hunk side; an empty side names the line before it.
std::string range(std::size_t start, std::size_t count) {
    // Hunk starts are 1-based. range(2, 3) gives "3,3", while an empty side gives range(0, 0) =
    // "0,0".
    std::size_t first = count == 0 ? start : start + 1;
    return std::to_string(first) + "," + std::to_string(count);
}

}  // namespace

std::string unified_diff(std::string_view path, std::string_view before, std::string_view after) {
    // Equal texts produce no header at all.
    if (before == after) return {};
    auto a = lines_of(before);
    auto b = lines_of(after);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    // The tail is bounded by what the head left over, so the two never overlap. For a = x,y,x and
    // b = x,x: head is 1, and tail stops at 1.
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    std::size_t from = head - std::min(head, kContext);
    std::size_t after_context = std::min(tail, kContext);
    std::size_t a_end = a.size() - tail + after_context;
    std::size_t b_end = b.size() - tail + after_context;
    std::string out;
    out.append("--- ").append(path).append("\n+++ ").append(path).append("\n");
    out.append("@@ -").append(range(from, a_end - from)).append(" +").append(range(from, b_end - from)).append(" @@\n");
    for (std::size_t i = from; i < head; ++i) append_line(out, ' ', a[i]);
    for (std::size_t i = head; i < a.size() - tail; ++i) append_line(out, '-', a[i]);
    for (std::size_t i = head; i < b.size() - tail; ++i) append_line(out, '+', b[i]);
    for (std::size_t i = a.size() - tail; i < a_end; ++i) append_line(out, ' ', a[i]);
    return out;
}

}  // namespace kwo_cli
