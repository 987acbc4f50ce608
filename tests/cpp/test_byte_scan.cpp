// The sixteen-bytes-at-a-time byte search, count and four-byte search against plain loops: every
// position of a hit around the block edges, hits past the end bound, and texts with no hit at all.
#include <string>

#include "check.hpp"
#include "kwo_core/byte_scan.hpp"

using kwo_test::check;

namespace {

std::size_t plain_find(const std::string& text, std::size_t from, std::size_t end) {
    for (std::size_t i = from; i < end; ++i)
        if (text[i] == '&' || text[i] == '<' || text[i] == '\\') return i;
    return end;
}

void finds_like_a_plain_loop() {
    bool all = true;
    for (std::size_t size = 0; size <= 40; ++size) {
        for (std::size_t hit = 0; hit <= size; ++hit) {  // hit == size: no hit
            for (char mark : {'&', '<', '\\'}) {
                // Bytes next to the set (and the high half) must not count.
                std::string text(size, '=');
                for (std::size_t i = 0; i < size; i += 3) text[i] = static_cast<char>(0xC3);
                if (hit < size) text[hit] = mark;
                for (std::size_t from = 0; from <= size; from += 5) {
                    for (std::size_t end : {size, hit, size / 2}) {
                        if (end < from) continue;
                        std::size_t got = kwo_core::find_any_byte<'&', '<', '\\'>(text, from, end);
                        all = all && got == plain_find(text, from, end);
                    }
                }
            }
        }
    }
    check(all, "find_any_byte agrees with a plain loop at every offset, bound and block edge");
}

// "<" weighs two: count_bytes lists it twice.
std::size_t plain_count(const std::string& text) {
    std::size_t count = 0;
    for (char c : text) count += c == '&' || c == '\\' ? 1 : c == '<' ? 2 : 0;
    return count;
}

void counts_like_a_plain_loop() {
    bool all = true;
    for (std::size_t size = 0; size <= 40; ++size) {
        for (std::size_t step = 1; step <= 17; step += 4) {
            // Hits every `step` bytes from a shifting start, among high-half bytes.
            for (std::size_t shift = 0; shift < step && shift <= size; ++shift) {
                std::string text(size, static_cast<char>(0x8A));
                for (std::size_t i = shift, k = 0; i < size; i += step, ++k) text[i] = "&<\\"[k % 3];
                all = all && kwo_core::count_bytes<'&', '<', '\\', '<'>(text) == plain_count(text);
            }
        }
    }
    // Long enough for the per-lane counters to be summed on the way (255 blocks), every
    // byte a hit: a lane that overflowed would show.
    for (std::size_t size : {255 * 16 - 1, 255 * 16, 255 * 16 + 1, 3 * 255 * 16 + 7}) {
        std::string text(size, '<');
        all = all && kwo_core::count_bytes<'&', '<', '\\', '<'>(text) == 2 * size;
        all = all && kwo_core::count_byte<'<'>(text) == size && kwo_core::count_byte<'&'>(text) == 0;
    }
    check(all, "count_bytes agrees with a plain weighted count at every length, block edge and lane sum");
}

void finds_quads_like_a_plain_search() {
    bool all = true;
    for (std::size_t size = 0; size <= 45; ++size) {
        for (std::size_t at = 0; at <= size; ++at) {  // at + 4 > size: no room for it
            // Each of the four bytes alone, and the quad cut short, must not count.
            std::string text(size, 'e');
            for (std::size_t i = 0; i < size; i += 5) text[i] = '@';
            std::string whole = text;
            if (at + 4 <= size) whole.replace(at, 4, "@end");
            std::string cut = text;
            if (at + 3 <= size) cut.replace(at, 3, "@en");
            for (const std::string& t : {text, whole, cut}) {
                bool plain = t.find("@end") != std::string::npos;
                all = all && kwo_core::holds_quad<'@', 'e', 'n', 'd'>(t) == plain;
            }
        }
    }
    check(all, "holds_quad agrees with a plain search at every position and length");
}

}  // namespace

void run_byte_scan_tests() {
    finds_like_a_plain_loop();
    counts_like_a_plain_loop();
    finds_quads_like_a_plain_search();
}
