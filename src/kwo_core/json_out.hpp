#pragma once
// The pretty JSON layout shared by the JSON IR, lint and scan output: two-space
// indentation, "{}" and "[]" for empty containers, no trailing line feed. The caller
// drives it; it never recurses.
//
// The layout writes into a sink: a growing string, a counter that finds the exact
// size of the text (in bytes and in characters, with its widest character) before it
// is written, or a buffer of that exact size (bytes, or characters of one code unit
// each). The same calls drive them all, so the counted size is the written size.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "json_scan.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kwo_core {

// A line feed and enough spaces for the common depths, copied in one piece.
inline constexpr std::size_t kIndentChunk = 256;
inline constexpr std::array<char, 1 + kIndentChunk> kNewlineSpaces = [] {
    std::array<char, 1 + kIndentChunk> text{};
    text[0] = '\n';
    for (std::size_t i = 1; i < text.size(); ++i) text[i] = ' ';
    return text;
}();

// The same in code units of each width, with room for whole pieces past the longest
// indentation (a writer copies whole pieces and overwrites what lies past its text).
inline constexpr std::size_t kUnitPiece = 16;
template <class Unit>
inline constexpr std::array<Unit, 1 + kIndentChunk + kUnitPiece> kNewlineUnits = [] {
    std::array<Unit, 1 + kIndentChunk + kUnitPiece> text{};
    text[0] = '\n';
    for (std::size_t i = 1; i < text.size(); ++i) text[i] = ' ';
    return text;
}();

// Appends to a string.
struct StringSink {
    std::string& out;
    StringSink(std::string& s) : out(s) {}  // NOLINT: a string is its own sink
    void put(char c) { out.push_back(c); }
    void put(const char* p, std::size_t n) { out.append(p, n); }
    // A line feed and `spaces` spaces (at most kIndentChunk).
    void newline(std::size_t spaces) { out.append(kNewlineSpaces.data(), 1 + spaces); }
};

// Counts the bytes; `high` gathers the bits of every byte of string content (the
// only place a byte above 0x7F can come from). Strings with such bytes are also
// counted in characters, with their largest lead byte (which tells the widest
// character) and whether they are valid UTF-8.
struct CountSink {
    std::size_t size = 0;
    std::uint64_t high = 0;
    std::size_t continuations = 0;  // UTF-8 continuation bytes: size - continuations characters
    unsigned char max_lead = 0;
    bool valid_utf8 = true;
    void put(char) { ++size; }
    void put(const char*, std::size_t n) { size += n; }
    void newline(std::size_t spaces) { size += 1 + spaces; }
    void non_ascii(std::string_view text);
    bool ascii() const { return (high & 0x8080808080808080ull) == 0; }
};

// Fills a buffer of a counted size. A write past its end is dropped and remembered,
// so that a size that does not match is reported instead of overrunning the buffer.
struct BufferSink {
    char* at;
    char* end;
    bool overrun = false;
    void put(char c) {
        if (at == end) { overrun = true; return; }
        *at++ = c;
    }
    void put(const char* p, std::size_t n) {
        if (n > static_cast<std::size_t>(end - at)) { overrun = true; return; }
        std::memcpy(at, p, n);
        at += n;
    }
    // Copies whole 32-byte pieces while the buffer has room for the overshoot (the
    // bytes past the indentation are overwritten by what follows).
    void newline(std::size_t spaces) {
        std::size_t n = 1 + spaces;
        if (static_cast<std::size_t>(end - at) < n + 32) return put(kNewlineSpaces.data(), n);
        std::memcpy(at, kNewlineSpaces.data(), 32);
        for (std::size_t k = 32; k < n; k += 32) std::memcpy(at + k, kNewlineSpaces.data() + 1, 32);
        at += n;
    }
    bool full() const { return !overrun && at == end; }
};

namespace json_detail {

#if defined(__SSE2__)
// The 16 bytes of `v` stored at `at` as 16 units (zero-extended).
template <class Unit>
inline void store_widened16(__m128i v, Unit* at) {
    auto* out = reinterpret_cast<__m128i*>(at);
    if constexpr (sizeof(Unit) == 1) {
        _mm_storeu_si128(out, v);
    } else {
        const __m128i zero = _mm_setzero_si128();
        __m128i lo = _mm_unpacklo_epi8(v, zero);
        __m128i hi = _mm_unpackhi_epi8(v, zero);
        if constexpr (sizeof(Unit) == 2) {
            _mm_storeu_si128(out, lo);
            _mm_storeu_si128(out + 1, hi);
        } else {
            _mm_storeu_si128(out, _mm_unpacklo_epi16(lo, zero));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(lo, zero));
            _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(hi, zero));
            _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(hi, zero));
        }
    }
}
#endif

// Widens the ASCII bytes at the front of [s, e) into `at`, sixteen at a time: returns
// where the first other byte is (or `e`). The caller has room for e - s units.
template <class Unit>
inline const unsigned char* widen_ascii(const unsigned char*& s, const unsigned char* e, Unit*& at) {
    Unit* out = at;  // a local: the vector stores below could otherwise alias `at`
#if defined(__SSE2__)
    for (; e - s >= 16; s += 16, out += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        if (_mm_movemask_epi8(bytes)) break;
        store_widened16(bytes, out);
    }
#endif
    for (; e - s >= 8; s += 8, out += 8) {
        std::uint64_t w;
        std::memcpy(&w, s, 8);
        if (w & 0x8080808080808080ull) break;
        for (int k = 0; k < 8; ++k) out[k] = static_cast<Unit>(s[k]);
    }
    while (s < e && *s < 0x80) *out++ = static_cast<Unit>(*s++);
    at = out;
    return s;
}

// Decodes one UTF-8 character of `length` bytes (2 to 4) at `s`; `bad` gathers what
// is not a lead byte or a continuation byte where one belongs.
inline std::uint32_t decode_utf8(const unsigned char* s, std::size_t length, unsigned& bad) {
    std::uint32_t c = s[0] & (0x7F >> length);
    bad |= s[0] < 0xC2 || s[0] > 0xF4;
    for (std::size_t k = 1; k < length; ++k) {
        bad |= (s[k] & 0xC0) ^ 0x80;
        c = (c << 6) | (s[k] & 0x3F);
    }
    return c;
}

inline std::size_t utf8_length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2; }

// ASCII bytes into wider units, one each (a loop compilers vectorize).
template <class Unit>
inline void widen(const char* p, std::size_t n, Unit*& at) {
    for (std::size_t k = 0; k < n; ++k) at[k] = static_cast<Unit>(static_cast<unsigned char>(p[k]));
    at += n;
}

// A short copy without a call: two overlapping pieces of a fixed size.
inline void copy_bytes(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
    } else {
        std::memcpy(to, from, n);
    }
}

// Whether a byte of string content is written as it is: printable ASCII other than '"'
// and '\\' (a byte above 0x7F starts a character to decode).
inline bool clean_string_byte(unsigned char b) { return b >= 0x20 && b < 0x80 && b != '"' && b != '\\'; }

// The bytes [p, p + n) for n up to 8 in the low end of a word, zeros above; whole
// loads that may overlap, never a byte outside.
inline std::uint64_t load_short(const unsigned char* p, std::size_t n) {
    if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        return a | (std::uint64_t{b} << ((n - 4) * 8));
    }
    if (n == 0) return 0;
    return p[0] | (std::uint64_t{p[n / 2]} << (n / 2 * 8)) | (std::uint64_t{p[n - 1]} << ((n - 1) * 8));
}

// Sixteen bytes of string content, as loaded for widen_clean16.
#if defined(__SSE2__)
using Piece = __m128i;
inline Piece load_piece(const unsigned char* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }
// The last `n` (< 16) bytes of a text, zeros past them, built in registers (a piece
// copied through memory in smaller stores would stall the load that reads it whole).
inline Piece load_last_piece(const unsigned char* s, std::size_t n) {
    std::uint64_t lo, hi = 0;
    if (n >= 8) {
        std::memcpy(&lo, s, 8);
        hi = load_short(s + 8, n - 8);
    } else {
        lo = load_short(s, n);
    }
    return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
}
#else
struct Piece { unsigned char b[16]; };
inline Piece load_piece(const unsigned char* s) { Piece v; std::memcpy(v.b, s, 16); return v; }
inline Piece load_last_piece(const unsigned char* s, std::size_t n) {
    Piece v{};
    std::memcpy(v.b, s, n);
    return v;
}
#endif

// Widens the 16 bytes of `v` into 16 units at `at` (the caller has room for them) and
// returns the mask of the bytes that are not clean (bit k for byte k), 0 when all are;
// the units from the first such byte on are to be overwritten. A zero byte stops.
template <class Unit>
inline unsigned widen_clean16(Piece v, Unit* at) {
#if defined(__SSE2__)
    // Signed: bytes above 0x7F are negative, so "below 0x20" takes them too.
    __m128i stops = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
    store_widened16(v, at);
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
#else
    unsigned stops = 0;
    for (unsigned k = 0; k < 16; ++k) {
        at[k] = static_cast<Unit>(v.b[k]);
        stops |= static_cast<unsigned>(!clean_string_byte(v.b[k])) << k;
    }
    return stops;
#endif
}

}  // namespace json_detail

// Fills a buffer of a counted number of characters, one code unit each (Latin-1,
// UCS-2 or UCS-4, wide enough for the widest character counted), decoding the UTF-8
// of string content. Runs never split a character: they end at ASCII bytes only.
template <class Unit>
struct UnitSink {
    Unit* at;
    Unit* end;
    bool overrun = false;
    void put(char c) {
        if (at == end) { overrun = true; return; }
        *at++ = static_cast<unsigned char>(c);
    }
    // Text of the layout itself (punctuation, names, numbers, escapes): ASCII.
    void put(const char* p, std::size_t n) {
        if (n > static_cast<std::size_t>(end - at)) { overrun = true; return; }
        json_detail::widen(p, n, at);
    }
    // String content, decoded from UTF-8.
    void put_text(const char* p, std::size_t n) {
        auto* s = reinterpret_cast<const unsigned char*>(p);
        const unsigned char* e = s + n;
        if (n <= static_cast<std::size_t>(end - at)) {  // never more characters than bytes
            put_room(s, e);
            return;
        }
        while (s < e) {
            if (at == end) { overrun = true; return; }
            std::size_t length = *s < 0x80 ? 1 : json_detail::utf8_length(*s);
            if (static_cast<std::size_t>(e - s) < length) { overrun = true; return; }
            put_room(s, s + length);
            s += length;
        }
    }
    void newline(std::size_t spaces) {
        if (static_cast<std::size_t>(end - at) < 1 + spaces) { overrun = true; return; }
        *at++ = '\n';
        for (std::size_t k = 0; k < spaces; ++k) *at++ = ' ';
    }
    bool full() const { return !overrun && at == end; }

private:
    // [s, e) into a buffer with room for e - s characters.
    void put_room(const unsigned char* s, const unsigned char* e) {
        unsigned bad = 0;
        while (json_detail::widen_ascii(s, e, at) < e) {
            std::size_t length = json_detail::utf8_length(*s);
            if (static_cast<std::size_t>(e - s) < length) { overrun = true; return; }
            *at++ = static_cast<Unit>(json_detail::decode_utf8(s, length, bad));
            s += length;
        }
    }
};

// Where a streamed JSON text goes: code units of one width in a buffer its owner
// grows (a std::string, a Python str). UTF-8 bytes are copied as they are (ASCII:
// only ASCII may come); Latin-1, UCS-2 and UCS-4 hold one character per unit,
// decoded from the UTF-8 of strings.
enum class TextForm { Ascii, Utf8, Latin1, Ucs2, Ucs4 };

class JsonTarget {
public:
    explicit JsonTarget(TextForm form) : form_(form) {}
    virtual ~JsonTarget() = default;
    TextForm form() const { return form_; }
    // Makes room for at least `used + more` units, keeping the first `used`; returns
    // the buffer's start (it may move) and sets `capacity`. Throws when it cannot.
    virtual void* grow(std::size_t used, std::size_t more, std::size_t& capacity) = 0;

private:
    TextForm form_;
};

// The form a text of this UTF-8 needs (never Utf8): its largest lead byte tells its
// widest character.
TextForm text_form(std::string_view utf8);
// The form that holds characters up to `max_char`.
constexpr TextForm text_form_of(std::uint32_t max_char) {
    return max_char < 0x80 ? TextForm::Ascii : max_char < 0x100 ? TextForm::Latin1
         : max_char < 0x10000 ? TextForm::Ucs2 : TextForm::Ucs4;
}

// Writes into a JsonTarget of units `Unit` (char for UTF-8), asking it for room as it
// goes. Tracks the bits of every character beyond ASCII (`wide`: the narrowest form the
// text fits is known at the end) and whether the UTF-8 decoded was well formed. A
// character that does not fit the target's form stops it (`too_wide`): what follows is
// written over the start of the buffer, which no longer grows, and the text is then
// written another way (no exception: the writer's callers check between blocks).
template <class Unit>
struct GrowSink {
    using unit_type = Unit;
    JsonTarget* target;
    Unit* base = nullptr;
    Unit* at = nullptr;
    Unit* end = nullptr;
    std::uint32_t wide = 0;  // the OR of the characters above 0x7F written
    unsigned bad = 0;        // non-zero: malformed UTF-8 was decoded
    std::uint64_t high = 0;  // the bits of string content (UTF-8 form only)

    bool ascii_only;         // an ASCII target: a byte above 0x7F is too wide
    bool too_wide = false;   // a character did not fit: the text is void

    explicit GrowSink(JsonTarget& t) : target(&t), ascii_only(t.form() == TextForm::Ascii) {}

    std::size_t used() const { return static_cast<std::size_t>(at - base); }
    void reserve(std::size_t n) {
        if (static_cast<std::size_t>(end - at) < n) [[unlikely]] grow(n);
    }
    void put(char c) {
        reserve(1);
        *at++ = static_cast<unsigned char>(c);
    }
    // Text of the layout itself (punctuation, names, numbers, escapes): ASCII.
    void put(const char* p, std::size_t n) {
        reserve(n);
        if constexpr (std::is_same_v<Unit, char>) {
            json_detail::copy_bytes(at, p, n);
            at += n;
        } else {
            json_detail::widen(p, n, at);
        }
    }
    // Units of the target's form built ahead (pieces of the layout), readable for
    // kUnitPiece units past their end: copied in whole 16-byte blocks, without a call (the
    // units past the piece are overwritten next).
    void put_padded_units(const Unit* p, std::size_t n) {
        reserve(n + kUnitPiece);
        auto* to = reinterpret_cast<unsigned char*>(at);
        auto* from = reinterpret_cast<const unsigned char*>(p);
        for (std::size_t k = 0; k < n * sizeof(Unit); k += 16) std::memcpy(to + k, from + k, 16);
        at += n;
    }
    // String content: UTF-8 bytes copied, or decoded into characters.
    void put_text(const char* p, std::size_t n) {
        if constexpr (std::is_same_v<Unit, char>) {
            if (ascii_only) check_ascii(p, n);
            put(p, n);
        } else {
            reserve(n);  // never more characters than bytes
            auto* s = reinterpret_cast<const unsigned char*>(p);
            const unsigned char* e = s + n;
            while (json_detail::widen_ascii(s, e, at) < e) put_wide(s, e);
        }
    }
    // Text of the layout whose length is known when compiled: no loop, one room check.
    template <std::size_t N>
    void put_fixed(const char* p) {
        reserve(N);
        for (std::size_t k = 0; k < N; ++k) at[k] = static_cast<unsigned char>(p[k]);
        at += N;
    }
    // A member name written in the program, between quotes, and the colon after it.
    template <std::size_t N>
    void put_key(const char (&name)[N]) {
        reserve(N + 3);
        at[0] = '"';
        for (std::size_t k = 0; k + 1 < N; ++k) at[1 + k] = static_cast<unsigned char>(name[k]);
        at[N] = '"';
        at[N + 1] = ':';
        at[N + 2] = ' ';
        at += N + 3;
    }
    // A name of the program (ASCII letters, digits, '_', '-') between quotes, without
    // the escape scan.
    void put_name(std::string_view name) {
        std::size_t n = name.size();
        reserve(n + 2 + kUnitPiece);
        *at++ = '"';
        auto* s = reinterpret_cast<const unsigned char*>(name.data());
        if constexpr (std::is_same_v<Unit, char>) {
            json_detail::copy_bytes(at, name.data(), n);
        } else {
            for (std::size_t i = 0; i < n; i += kUnitPiece) {
                json_detail::widen_clean16(i + kUnitPiece <= n ? json_detail::load_piece(s + i)
                                                               : json_detail::load_last_piece(s + i, n - i),
                                           at + i);
            }
        }
        at += n;
        *at++ = '"';
    }
    // A line feed and `spaces` spaces (at most kIndentChunk), copied in whole pieces:
    // the units past the indentation are overwritten next.
    void newline(std::size_t spaces) {
        std::size_t n = 1 + spaces;
        if constexpr (std::is_same_v<Unit, char>) {
            reserve(n + 32);
            std::memcpy(at, kNewlineSpaces.data(), 32);
            for (std::size_t k = 32; k < n; k += 32) std::memcpy(at + k, kNewlineSpaces.data() + 1, 32);
        } else {
            reserve(n + kUnitPiece);
            const Unit* from = kNewlineUnits<Unit>.data();
            std::memcpy(at, from, sizeof(Unit) * kUnitPiece);
            for (std::size_t k = kUnitPiece; k < n; k += kUnitPiece)
                std::memcpy(at + k, from + 1, sizeof(Unit) * kUnitPiece);
        }
        at += n;
    }
    // A JSON string in one pass: quotes, escapes, and its UTF-8 decoded into characters;
    // clean runs are widened 16 bytes at a time. Room is kept for what is left of the
    // text, the closing quote and one whole piece (a character never takes more units
    // than its bytes; an escape makes room for itself).
    void put_string(std::string_view text)
        requires(!std::is_same_v<Unit, char>)
    {
        auto* s = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned char* e = s + text.size();
        constexpr std::size_t kSlack = 1 + kUnitPiece;
        reserve(text.size() + 1 + kSlack);
        *at++ = '"';
        for (;;) {
            auto left = static_cast<std::size_t>(e - s);
            unsigned stops;
            if (left >= kUnitPiece) {
                stops = json_detail::widen_clean16(json_detail::load_piece(s), at);
            } else {
                // The zeros past the end stop the piece there.
                stops = json_detail::widen_clean16(json_detail::load_last_piece(s, left), at);
            }
            if (stops == 0) {
                s += kUnitPiece;
                at += kUnitPiece;
                continue;
            }
            auto k = static_cast<std::size_t>(std::countr_zero(stops));
            s += k;
            at += k;
            if (s == e) break;
            if (*s >= 0x80) {
                put_wide(s, e);
            } else {
                reserve(static_cast<std::size_t>(e - s) + 6 + kSlack);
                put_escape_unit(*s++);
            }
        }
        *at++ = '"';
    }

private:
    void put_escape_unit(unsigned char b);
    // A run handed over as holding a byte above 0x7F may be ASCII after all (the
    // byte was beside it): only a real one is too wide. The widest lead byte met
    // tells the form needed (kept in `wide`).
    void check_ascii(const char* p, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            auto b = static_cast<unsigned char>(p[k]);
            if (b < 0x80) continue;
            wide |= b >= 0xF0 ? 0x10000u : b >= 0xC4 ? 0x100u : 0x80u;
            stop();
        }
    }
    void stop() {
        too_wide = true;
        at = base;
    }
    [[gnu::noinline]] void grow(std::size_t n) {
        if (too_wide) {
            at = base;
            if (static_cast<std::size_t>(end - at) >= n) return;
        }
        std::size_t used_now = used(), capacity = 0;
        base = static_cast<Unit*>(target->grow(used_now, n, capacity));
        at = base + used_now;
        end = base + capacity;
    }
    void put_wide(const unsigned char*& s, const unsigned char* e) {
        std::size_t length = json_detail::utf8_length(*s);
        if (static_cast<std::size_t>(e - s) < length) {  // a character cut short
            bad = 1;
            s = e;
            return;
        }
        std::uint32_t c = json_detail::decode_utf8(s, length, bad);
        if (c > std::numeric_limits<Unit>::max()) stop();
        wide |= c;
        *at++ = static_cast<Unit>(c);
        s += length;
    }
};

namespace json_detail {

constexpr char kHex[] = "0123456789abcdef";

// Per byte: 0 when it is copied as it is, the letter of its short escape, or 'u' for
// \u00XX (the other bytes below 0x20).
constexpr std::array<char, 256> kEscape = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    return table;
}();

template <class Sink>
void put_escape(Sink& sink, unsigned char b) {
    char e = kEscape[b];
    if (e != 'u') {
        char pair[2] = {'\\', e};
        sink.put(pair, 2);
    } else {
        char code[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
        sink.put(code, 6);
    }
}

}  // namespace json_detail

// An escape into room the caller made (six units at most).
template <class Unit>
void GrowSink<Unit>::put_escape_unit(unsigned char b) {
    char e = json_detail::kEscape[b];
    at[0] = '\\';
    if (e != 'u') {
        at[1] = static_cast<unsigned char>(e);
        at += 2;
        return;
    }
    at[1] = 'u';
    at[2] = '0';
    at[3] = '0';
    at[4] = static_cast<unsigned char>(json_detail::kHex[b >> 4]);
    at[5] = static_cast<unsigned char>(json_detail::kHex[b & 15]);
    at += 6;
}

// `text` between quotes, escaped; clean runs are copied whole.
template <class Sink>
void put_json_string(Sink& sink, std::string_view text) {
    if constexpr (requires { sink.put_string(text); }) {
        sink.put_string(text);
        return;
    }
    std::uint64_t high = 0;
    sink.put('"');
    const char* p = text.data();
    std::size_t n = text.size();
    for (std::size_t run = 0;;) {
        std::uint64_t run_high = 0;
        std::size_t i = next_string_stop(p, run, n, run_high);
        high |= run_high;
        // A run with a byte above 0x7F (or beside one in the word that held the stop)
        // goes to a sink that decodes; the layout's own puts are ASCII.
        if constexpr (requires { sink.put_text(p, n); }) {
            if (run_high & json_detail::kHighs) sink.put_text(p + run, i - run);
            else sink.put(p + run, i - run);
        } else {
            sink.put(p + run, i - run);
        }
        if (i == n) break;
        json_detail::put_escape(sink, static_cast<unsigned char>(p[i]));
        run = i + 1;
    }
    sink.put('"');
    if constexpr (requires { sink.high; }) sink.high |= high;
    if constexpr (requires { sink.non_ascii(text); }) {
        if (high & json_detail::kHighs) sink.non_ascii(text);
    }
}

inline void append_json_string(std::string& out, std::string_view text) {
    StringSink sink(out);
    put_json_string(sink, text);
}

// Shortest round-trip form: plain decimal for exponents -5..15 (at least one digit
// after the point), otherwise d.ddde±x; null when not finite.
void append_json_double(std::string& out, double value);

template <class Sink>
class BasicJsonOut {
public:
    explicit BasicJsonOut(Sink sink) : sink_(sink) {}
    // No line breaks or indentation: for large answers read by programs (editors).
    static BasicJsonOut compact(Sink sink) {
        BasicJsonOut json(sink);
        json.compact_ = true;
        return json;
    }

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // Writes the member name; the next value call writes its value.
    void key(std::string_view name) {
        before_value();
        put_json_string(sink_, name);
        if (compact_) sink_.put(':');
        else put_literal(": ");
        after_key_ = true;
    }
    // A name written in the program (ASCII letters, digits, '_', '-', '$'): copied
    // between quotes without the escape scan.
    template <std::size_t N>
    void key(const char (&name)[N]) { plain_key(name); }

    void string(std::string_view text) {
        before_value();
        put_json_string(sink_, text);
    }
    // A value that is a name of the program (the kind of a node: ASCII letters, digits,
    // '_', '-'), which needs no escape.
    void name(std::string_view text) {
        before_value();
        if constexpr (requires { sink_.put_name(text); }) sink_.put_name(text);
        else put_json_string(sink_, text);
    }
    void number(std::uint64_t value) {
        before_value();
        if (value < 10) {  // one digit (every span of an import is 0 to 0)
            sink_.put(static_cast<char>('0' + value));
            return;
        }
        char buf[24] = {};  // zeroed: spares a false "uninitialized" warning where widened
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        sink_.put(buf, static_cast<std::size_t>(res.ptr - buf));
    }
    void number(double value) {
        before_value();
        std::string text;
        append_json_double(text, value);
        sink_.put(text.data(), text.size());
    }
    void boolean(bool value) {
        before_value();
        if (value) put_literal("true");
        else put_literal("false");
    }
    void null() {
        before_value();
        put_literal("null");
    }

    Sink& sink() { return sink_; }

    // For writers that write pieces of a layout known ahead straight into the sink: the
    // depth, the place of the next value (its comma and line, as every value call writes),
    // and the state after a piece that left `n` containers open (empty) or closed `n`.
    std::size_t depth() const { return level_; }
    void place() { before_value(); }
    void opened(std::size_t n) {
        level_ += n;
        first_ = true;
    }
    void closed(std::size_t n) {
        level_ -= n;
        first_ = false;
    }

private:
    template <std::size_t N>
    void put_literal(const char (&text)[N]) {
        if constexpr (requires { sink_.template put_fixed<N - 1>(text); }) sink_.template put_fixed<N - 1>(text);
        else sink_.put(text, N - 1);
    }
    template <std::size_t N>
    [[gnu::always_inline]] void plain_key(const char (&name)[N]) {
        before_value();
        if constexpr (requires { sink_.put_key(name); }) {
            sink_.put_key(name);
        } else {
            sink_.put('"');
            sink_.put(name, N - 1);
            sink_.put("\": ", 3);
        }
        after_key_ = true;
    }
    void before_value() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (level_ == 0) return;
        if (!first_) sink_.put(',');
        newline_indent();
        first_ = false;
    }
    void newline_indent() {
        if (compact_) return;
        std::size_t spaces = level_ * 2;
        if (spaces <= kIndentChunk) [[likely]] sink_.newline(spaces);
        else deep_newline_indent(spaces);
    }
    [[gnu::noinline]] void deep_newline_indent(std::size_t spaces) {
        sink_.newline(kIndentChunk);
        for (spaces -= kIndentChunk; spaces > 0;) {
            std::size_t n = std::min(spaces, kIndentChunk);
            sink_.put(kNewlineSpaces.data() + 1, n);
            spaces -= n;
        }
    }
    void open(char bracket) {
        before_value();
        sink_.put(bracket);
        ++level_;
        first_ = true;
    }
    void close(char bracket) {
        --level_;
        if (!first_) newline_indent();
        sink_.put(bracket);
        first_ = false;
    }

    Sink sink_;
    std::size_t level_ = 0;
    bool first_ = false;     // no element written yet in the innermost container
    bool after_key_ = false; // a key was written; its value follows in place
    bool compact_ = false;
};

using JsonOut = BasicJsonOut<StringSink>;

}  // namespace kwo_core
