#pragma once
// Finding the next byte of a small set, sixteen bytes at a time: the scans of plain
// text (inline marks, characters that need escaping, line feeds) spend most of their
// time here.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kwo_core {

namespace detail {

// A bit per byte of the sixteen at `p`, set where the byte is one of `Bytes`.
template <char... Bytes>
inline unsigned hits16(const char* p) {
#if defined(__SSE2__)
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = ((_mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes))) | ...);
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
#else
    unsigned mask = 0;
    for (unsigned i = 0; i < 16; ++i)
        if (((p[i] == Bytes) || ...)) mask |= 1u << i;
    return mask;
#endif
}

}  // namespace detail

// The offset of the first byte in [from, end) of `text` that is one of `Bytes`, or
// `end` when there is none.
template <char... Bytes>
inline std::size_t find_any_byte(std::string_view text, std::size_t from, std::size_t end) {
    const char* data = text.data();
    for (; from + 16 <= end; from += 16) {
        if (unsigned mask = detail::hits16<Bytes...>(data + from))
            return from + static_cast<std::size_t>(std::countr_zero(mask));
    }
    if (from < end && end >= 16) {
        // The last partial block: sixteen bytes ending at `end`, those before `from` masked off.
        std::size_t start = end - 16;
        unsigned mask = detail::hits16<Bytes...>(data + start) >> (from - start);
        return mask ? from + static_cast<std::size_t>(std::countr_zero(mask)) : end;
    }
    for (; from < end; ++from) {
        char c = data[from];
        if (((c == Bytes) || ...)) return from;
    }
    return end;
}

// How many bytes of `text` are `Byte`.
template <char Byte>
inline std::size_t count_byte(std::string_view text) {
    std::size_t count = 0, at = 0;
    for (; at + 16 <= text.size(); at += 16)
        count += static_cast<std::size_t>(std::popcount(detail::hits16<Byte>(text.data() + at)));
    for (; at < text.size(); ++at) count += text[at] == Byte;
    return count;
}

}  // namespace kwo_core
