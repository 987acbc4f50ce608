#include "import_nesting.hpp"

#include <cstddef>

#include "../kwo_core/byte_scan.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kwo_markdown::importer {

namespace {

// A carriage return ends a line for the parser, so it counts as blank here.
bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool ends_marker(std::string_view line, std::size_t at) {
    return at >= line.size() || is_blank_char(line[at]);
}

// Where a thematic break could start: the line's tail made of one of - * _ (three or more
// times) and blanks. A hyphen or star there is a break, not a list marker.
struct BreakTail {
    std::size_t start;
    char mark = 0;
    int marks = 0;
};

BreakTail thematic_break_tail(std::string_view line) {
    BreakTail tail{line.size()};
    std::size_t i = line.size();
    while (i > 0) {
        char c = line[i - 1];
        if (!is_blank_char(c)) {
            if ((c != '-' && c != '*' && c != '_') || (tail.mark && c != tail.mark)) break;
            tail.mark = c;
            ++tail.marks;
        }
        --i;
    }
    tail.start = i;
    return tail;
}

// The position of the character that ends a container marker starting at `at` (the
// character to escape), or npos when no marker starts there.
std::size_t marker_end(std::string_view line, std::size_t at) {
    char c = line[at];
    if (c == '>') return at;
    if ((c == '-' || c == '+' || c == '*') && ends_marker(line, at + 1)) return at;
    std::size_t i = at;
    while (i < line.size() && i - at < 9 && line[i] >= '0' && line[i] <= '9') ++i;
    if (i > at && i < line.size() && (line[i] == '.' || line[i] == ')') && ends_marker(line, i + 1)) return i;
    return std::string_view::npos;
}

// Position in `line` where a backslash must go, or npos when the line is within the cap.
std::size_t excess_marker(std::string_view line) {
    const BreakTail tail = thematic_break_tail(line);
    int marks_left = tail.marks;  // break marks at or after the scan position
    int markers = 0;
    int column = 0;  // tabs stop every four columns
    std::size_t i = 0;
    for (;;) {
        for (; i < line.size() && is_blank_char(line[i]); ++i) {
            column = line[i] == '\t' ? (column / 4 + 1) * 4 : column + 1;
        }
        if (i >= line.size()) return std::string_view::npos;
        if (i >= tail.start && marks_left >= 3) return std::string_view::npos;
        std::size_t end = marker_end(line, i);
        if (end == std::string_view::npos) return std::string_view::npos;
        if (markers == kMaxContainerMarkersPerLine || column >= kMaxContainerMarkerColumn) return end;
        ++markers;
        column += static_cast<int>(end + 1 - i);
        for (; i <= end; ++i) {
            if (i >= tail.start && line[i] == tail.mark) --marks_left;
        }
    }
}

// Whether the line starts with a run of blanks and marker characters long enough to
// reach a cap: that takes more markers than the cap allows, each one character at least,
// or the cap's column, which a tab moves by four at most.
constexpr std::size_t kShortestCappedRun =
    kMaxContainerMarkersPerLine < kMaxContainerMarkerColumn / 4 ? kMaxContainerMarkersPerLine
                                                                : kMaxContainerMarkerColumn / 4;

// The characters of a run that may open a line of container markers: blanks, digits and
// the marker characters. One list for the byte test and the sixteen-byte one.
template <char... Bytes>
struct MarkerRunSet {
    static bool has(char c) { return (c >= '0' && c <= '9') || ((c == Bytes) || ...); }
    // A bit per byte of the sixteen at `p`, set where the byte is in the set.
    static unsigned hits16(const char* p) {
#if defined(__SSE2__)
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed compares: bytes above 0x7F are negative, below '0'.
        __m128i digits = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('0' - 1)),
                                       _mm_cmplt_epi8(block, _mm_set1_epi8('9' + 1)));
        __m128i hits = _mm_or_si128(digits, ((_mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes))) | ...));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
#else
        unsigned mask = 0;
        for (unsigned i = 0; i < 16; ++i)
            if (has(p[i])) mask |= 1u << i;
        return mask;
#endif
    }
};
using MarkerRun = MarkerRunSet<' ', '\t', '\r', '>', '-', '+', '*', '.', ')'>;

// Read from the line's start without its end: a line feed is no marker character.
bool may_reach_cap(std::string_view source, std::size_t line_start) {
    if (source.size() - line_start < kShortestCappedRun) return false;
    for (std::size_t i = 0; i < kShortestCappedRun; ++i)
        if (!MarkerRun::has(source[line_start + i])) return false;
    return true;
}

// A line that may reach a cap opens with kShortestCappedRun or more characters of the
// set, so the run holds at least one whole block of sixteen at a sixteen-byte offset.
static_assert(kShortestCappedRun >= 2 * 16 - 1);

}  // namespace

std::string_view cap_container_markers(std::string_view source, std::string& capped) {
    bool escaped = false;
    std::size_t copied = 0;  // source bytes already in `capped`
    // A line opening with a marker character: its first bytes, then (seldom) its end.
    auto check_line = [&](std::size_t line_start) {
        if (!may_reach_cap(source, line_start)) return;
        std::size_t line_end = kwo_core::find_any_byte<'\n'>(source, line_start, source.size());
        std::size_t at = excess_marker(source.substr(line_start, line_end - line_start));
        if (at == std::string_view::npos) return;
        if (capped.empty()) capped.reserve(source.size() + 64);
        capped.append(source, copied, line_start + at - copied);
        capped += '\\';
        escaped = true;
        copied = line_start + at;
    };
    // Only runs of the set that fill a block of sixteen are looked at: where such a run
    // starts a line, that line is checked (once, however many blocks the run fills).
    const char* data = source.data();
    bool run_checked = false;  // the block before was full and its run looked at
    std::size_t i = 0;
    for (; i + 16 <= source.size(); i += 16) {
        if (MarkerRun::hits16(data + i) != 0xFFFF) {
            run_checked = false;
            continue;
        }
        if (run_checked) continue;
        run_checked = true;
        std::size_t start = i;
        while (start > 0 && MarkerRun::has(data[start - 1])) --start;
        if (start == 0 || data[start - 1] == '\n') check_line(start);
    }
    if (!escaped) return source;
    capped.append(source, copied, std::string_view::npos);
    return capped;
}

}  // namespace kwo_markdown::importer
