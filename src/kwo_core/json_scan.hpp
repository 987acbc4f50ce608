#pragma once
// The scan JSON strings share, written and read: where the next byte below 0x20, '"'
// or '\\' is (the bytes a string cannot hold as they are), eight bytes at a time.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kwo_core {

namespace json_detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Marks (in bit 7 of each byte) the bytes of `w` that need an escape: below 0x20,
// '"' or '\'. Marks above the lowest one may be false; the lowest one is exact.
inline std::uint64_t escape_marks(std::uint64_t w) {
    std::uint64_t quote = w ^ (kOnes * '"');
    std::uint64_t slash = w ^ (kOnes * '\\');
    std::uint64_t marks = ((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) |
                          ((slash - kOnes) & ~slash);
    return marks & kHighs;
}

// The index of the first such byte from `i` on, or `n`; ORs the bytes skipped into
// `high`. Eight bytes at a time (the lowest mark is the first
// byte in memory on little-endian machines), then byte by byte.
inline std::size_t next_string_stop(const char* p, std::size_t i, std::size_t n, std::uint64_t& high) {
    constexpr bool kWords = std::endian::native == std::endian::little;
    for (; kWords && i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        high |= w;
        if (std::uint64_t marks = escape_marks(w))
            return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    }
    for (; i < n; ++i) {
        auto b = static_cast<unsigned char>(p[i]);
        if (b < 0x20 || b == '"' || b == '\\') return i;
        high |= b;
    }
    return n;
}

}  // namespace json_detail

using json_detail::next_string_stop;

}  // namespace kwo_core
