#include "emit_escape.hpp"

#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "../kwo_core/byte_scan.hpp"

namespace kwo_html {

namespace {

// Per byte: 0 for a byte copied as it is, else the index of its entity in kEntities.
constexpr std::array<std::uint8_t, 256> kEntityIndex = [] {
    std::array<std::uint8_t, 256> table{};
    table[static_cast<unsigned char>('&')] = 1;
    table[static_cast<unsigned char>('<')] = 2;
    table[static_cast<unsigned char>('>')] = 3;
    table[static_cast<unsigned char>('"')] = 4;
    return table;
}();

constexpr std::string_view kEntities[] = {"", "&amp;", "&lt;", "&gt;", "&quot;"};

// Plain runs are copied whole; most text holds no special character at all.
template <class Out>
void escape_into(Out& out, std::string_view text) {
    std::size_t run_start = 0;
    while (true) {
        std::size_t i = kwo_core::find_any_byte<'&', '<', '>', '"'>(text, run_start, text.size());
        out.append(text.data() + run_start, i - run_start);
        if (i == text.size()) return;
        out.append(kEntities[kEntityIndex[static_cast<unsigned char>(text[i])]]);
        run_start = i + 1;
    }
}

#if defined(__SSE2__)
// A bit per byte of the sixteen, set where the byte needs an entity.
unsigned special16(__m128i bytes) {
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8('<'))),
                                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('>')),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The bytes up to the next one that needs an entity (or the end) copied to `to`:
// sixteen at a time, each piece stored whole while it is scanned (the room holds 16
// bytes past the text); returns where that byte is.
const char* copy_plain(const char* p, const char* e, char*& to) {
#if defined(__SSE2__)
    for (; e - p >= 16; p += 16, to += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
        if (unsigned hits = special16(bytes)) {
            auto k = static_cast<std::size_t>(std::countr_zero(hits));
            to += k;
            return p + k;
        }
    }
#endif
    while (p < e && !kEntityIndex[static_cast<unsigned char>(*p)]) *to++ = *p++;
    return p;
}

}  // namespace

void append_escaped_html(std::string& out, std::string_view text) { escape_into(out, text); }

void append_escaped_html(HtmlOut& out, std::string_view text) {
    const char* p = text.data();
    const char* e = p + text.size();
    constexpr std::size_t kSlack = 16 + 6;  // a whole piece past the end, or an entity
    char* to = out.room(text.size() + kSlack);
    while ((p = copy_plain(p, e, to)) < e) {
        std::string_view entity = kEntities[kEntityIndex[static_cast<unsigned char>(*p++)]];
        kwo_core::json_detail::copy_bytes(to, entity.data(), entity.size());
        to += entity.size();
        out.commit(to);
        to = out.room(static_cast<std::size_t>(e - p) + kSlack);
    }
    out.commit(to);
}

}  // namespace kwo_html
