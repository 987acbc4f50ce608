#pragma once
// Finding the next byte of a small set, sixteen bytes at a time: the scans of plain
// text (inline marks, characters that need escaping, line feeds) spend most of their
// time here.
#include <bit>
#include <cstddef>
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

// The sum over `Bytes` of how many bytes of `text` equal each: a byte listed twice
// counts twice (a weight), a byte listed once is a plain count.
template <char... Bytes>
inline std::size_t count_bytes(std::string_view text) {
    std::size_t count = 0;
    const char* data = text.data();
    const std::size_t size = text.size();
#if defined(__SSE2__)
    if (size >= 16) {
        // Per byte lane, a counter that each hit takes -1 from; the lanes are summed
        // before any can pass 255.
        constexpr unsigned kBatch = 255 / sizeof...(Bytes);
        auto sum_lanes = [&count](__m128i lanes) {
            __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
            count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                     static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        };
        auto add_hits = [data](__m128i lanes, std::size_t at, __m128i keep) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            ((lanes = _mm_sub_epi8(lanes, _mm_and_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)), keep))),
             ...);
            return lanes;
        };
        const __m128i all = _mm_set1_epi8(-1);
        __m128i lanes = _mm_setzero_si128();
        std::size_t at = 0;
        for (unsigned batch = 0; at + 16 <= size; at += 16) {
            lanes = add_hits(lanes, at, all);
            if (++batch == kBatch) {
                sum_lanes(lanes);
                lanes = _mm_setzero_si128();
                batch = 0;
            }
        }
        if (at < size) {
            // The last sixteen bytes, the lanes counted already masked off.
            alignas(16) static constexpr unsigned char kNewLanes[32] = {
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            __m128i fresh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNewLanes + (size - at)));
            sum_lanes(lanes);
            lanes = add_hits(_mm_setzero_si128(), size - 16, fresh);
        }
        sum_lanes(lanes);
        return count;
    }
#endif
    for (std::size_t at = 0; at < size; ++at) count += ((data[at] == Bytes) + ...);
    return count;
}

// How many bytes of `text` are `Byte`.
template <char Byte>
inline std::size_t count_byte(std::string_view text) {
    return count_bytes<Byte>(text);
}

// Whether `text` holds the bytes `Q0 Q1 Q2 Q3` in a row: sixteen starting positions
// at a time, without stopping at each `Q0` as a search for the first byte would.
template <char Q0, char Q1, char Q2, char Q3>
inline bool holds_quad(std::string_view text) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
#if defined(__SSE2__)
    auto hits = [data](std::size_t offset, char byte) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
        return _mm_cmpeq_epi8(block, _mm_set1_epi8(byte));
    };
    // The quad's last byte is three past its first.
    for (; at + 16 + 3 <= size; at += 16) {
        __m128i quads = _mm_and_si128(_mm_and_si128(hits(at, Q0), hits(at + 1, Q1)),
                                      _mm_and_si128(hits(at + 2, Q2), hits(at + 3, Q3)));
        if (_mm_movemask_epi8(quads) != 0) return true;
    }
#endif
    constexpr char kQuad[] = {Q0, Q1, Q2, Q3};
    return text.find(std::string_view(kQuad, 4), at) != std::string_view::npos;
}

}  // namespace kwo_core
