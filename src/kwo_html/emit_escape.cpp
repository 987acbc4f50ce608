#include "emit_escape.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// A bit set in the top of each byte of the word that needs an entity (above the first
// such byte, a byte after a zero may be set too: only the lowest counts).
template <class Word>
Word special_bytes(Word w) {
    constexpr Word kOnes = static_cast<Word>(0x0101010101010101ull);
    constexpr Word kHigh = static_cast<Word>(0x8080808080808080ull);
    auto zero = [](Word x) { return static_cast<Word>((x - kOnes) & ~x & kHigh); };
    return zero(w ^ (kOnes * '&')) | zero(w ^ (kOnes * '<')) | zero(w ^ (kOnes * '>')) |
           zero(w ^ (kOnes * '"'));
}

// The first byte needing an entity among the n bytes at p (n < 16), or n: two words
// that overlap cover them.
template <class Word>
std::size_t find_in_words(const char* p, std::size_t n) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    if (Word hits = special_bytes(w)) return static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    std::memcpy(&w, p + n - sizeof w, sizeof w);
    if (Word hits = special_bytes(w)) return n - sizeof w + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    return n;
}

std::size_t find_special_short(const char* p, std::size_t n) {
    if (n >= 8) return find_in_words<std::uint64_t>(p, n);
    if (n >= 4) return find_in_words<std::uint32_t>(p, n);
    for (std::size_t k = 0; k < n; ++k)
        if (kEntityIndex[static_cast<unsigned char>(p[k])]) return k;
    return n;
}

// The bytes up to the next one that needs an entity (or the end) copied to `to`;
// returns where that byte is. Whole pieces of sixteen are stored as they are scanned
// (the room holds 16 bytes past the text); the rest is scanned, then copied.
const char* copy_plain(const char* text, const char* p, const char* e, char*& to) {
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
    auto left = static_cast<std::size_t>(e - p);
    std::size_t k;
#if defined(__SSE2__)
    if (e - text >= 16 && left > 0) {
        // The sixteen bytes that end the text, those before p shifted out.
        unsigned hits = special16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e - 16))) >> (16 - left);
        k = hits ? static_cast<std::size_t>(std::countr_zero(hits)) : left;
    } else {
        k = find_special_short(p, left);
    }
#else
    (void)text;
    k = find_special_short(p, left);
#endif
    kwo_core::json_detail::copy_bytes(to, p, k);
    to += k;
    return p + k;
}

}  // namespace

void append_escaped_html(std::string& out, std::string_view text) { escape_into(out, text); }

void append_escaped_html(HtmlOut& out, std::string_view text) {
    const char* p = text.data();
    const char* e = p + text.size();
    constexpr std::size_t kSlack = 16 + 6;  // a whole piece past the end, or an entity
    char* to = out.room(text.size() + kSlack);
    while ((p = copy_plain(text.data(), p, e, to)) < e) {
        std::string_view entity = kEntities[kEntityIndex[static_cast<unsigned char>(*p++)]];
        kwo_core::json_detail::copy_bytes(to, entity.data(), entity.size());
        to += entity.size();
        out.commit(to);
        to = out.room(static_cast<std::size_t>(e - p) + kSlack);
    }
    out.commit(to);
}

}  // namespace kwo_html
