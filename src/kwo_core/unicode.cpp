/*
 * Validates and decodes UTF-8, encodes code points, classifies characters, trims white space and
 * lower-cases text. Each predicate answers ASCII code points itself and calls ICU only above 0x7F,
 * and trimming and lower-casing take the same ASCII shortcut before any decoding. decode_utf8 is
 * the decoder both trimmers share. append_lower goes through UTF-16, the form ICU's case mapping
 * works on.
 */
#include "unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace kwo_core {

// The lead byte's pattern gives the number of continuation bytes and its payload bits, and each
// continuation byte then adds six bits. Example: for C3 A9, need is 1 and cp starts at 0x03, so
// (0x03 << 6) | 0x29 gives U+00E9 with len 2. A lone continuation byte or a lead of F8 and up
// matches no pattern.
char32_t decode_utf8(std::string_view text, std::size_t pos, std::size_t& len) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    len = 1;
    if (b0 < 0x80) return b0;
    std::size_t need;
    char32_t cp;
    if ((b0 & 0xE0) == 0xC0) { need = 1; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { need = 2; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { need = 3; cp = b0 & 0x07; }
    else return 0xFFFD;
    // The last byte of the sequence sits at pos + need, so a sequence cut short by the end of the
    // text gives U+FFFD with len still 1.
    if (pos + need >= text.size()) return 0xFFFD;
    for (std::size_t i = 1; i <= need; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
    }
    // len grows past 1 only once every continuation byte has passed, so a caller that advances by
    // len steps over a bad byte one at a time.
    len = need + 1;
    return cp;
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Most text is ASCII: skip it eight bytes at a time.
        std::uint64_t word;
        // memcpy loads eight bytes without needing alignment, and the mask keeps each byte's top
        // bit, so a zero result means all eight bytes are ASCII.
        while (i + 8 <= n && (std::memcpy(&word, s + i, 8), (word & 0x8080808080808080ull) == 0))
            i += 8;
        if (i == n) break;
        unsigned char c = s[i];
        if (c < 0x80) { ++i; continue; }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
        // C0 and C1 could only begin overlong two-byte forms, so two-byte leads start at C2, and
        // the bytes 80 to BF and F5 to FF fall through to the else.
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // no overlong forms
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
        } else {
            return i;
        }
        // The length is checked before any byte is read. Example: E0 9F 80 fails because 9F is
        // below lo 0xA0.
        if (i + len > n || s[i + 1] < lo || s[i + 1] > hi) return i;
        for (std::size_t k = 2; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return i;
        i += len;
    }
    return std::nullopt;
}

bool is_valid_utf8(std::string_view text) { return !first_invalid_utf8(text); }

bool is_ascii(std::string_view text) {
    // OR-ing every byte leaves the top bit set if any byte has it, and empty text counts as ASCII.
    unsigned char any = 0;
    for (char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// A continuation byte at index limit means a character began before limit, so the cut moves back
// to that character's lead byte. Example: "aé" (61 C3 A9) with limit 2 cuts at 1 and gives "a".
std::string_view cut_at_char(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Example: U+00E9 is below 0x800, so it becomes 0xC0 | (0xE9 >> 6) = C3 followed by 0x80 | 0x29 =
// A9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool is_white_space(char32_t cp) {
    if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
    switch (cp) {
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
        case 0x205F: case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

bool is_alphanumeric(char32_t cp) {
    if (cp < 0x80) {
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
    }
    if (u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC)) return true;
    auto cat = u_charType(static_cast<UChar32>(cp));
    return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

bool is_word_char(char32_t cp) { return cp == '_' || is_alphanumeric(cp); }

bool is_grapheme_extend(char32_t cp) {
    if (cp < 0x300) return false;
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_GRAPHEME_EXTEND);
}

bool is_printable(char32_t cp) {
    // Space counts as printable here, but every other Zs character is rejected below.
    if (cp < 0x80) return cp >= 0x20 && cp != 0x7F;
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_CONTROL_CHAR: case U_FORMAT_CHAR: case U_SURROGATE: case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED: case U_LINE_SEPARATOR: case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

namespace {

bool is_ascii_white_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

std::string_view trim_start_general(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // ASCII, most text, needs no decoding.
        auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            if (!is_ascii_white_space(byte)) break;
            ++pos;
            continue;
        }
        std::size_t len;
        // An invalid byte decodes to U+FFFD, which is not white space, so trimming stops there.
        char32_t cp = decode_utf8(text, pos, len);
        if (!is_white_space(cp)) break;
        pos += len;
    }
    return text.substr(pos);
}

std::string_view trim_end_general(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        auto byte = static_cast<unsigned char>(text[end - 1]);
        if (byte < 0x80) {
            if (!is_ascii_white_space(byte)) break;
            --end;
            continue;
        }
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        // At most three continuation bytes are stepped over, the most a valid sequence has.
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
               end - start < 4) {
            --start;
        }
        std::size_t len;
        char32_t cp = decode_utf8(text, start, len);
        // Bytes that do not decode to exactly end count as not white space, and trimming stops.
        // Example: a trailing E3 80 80 steps back three bytes, decodes to U+3000 with len 3 and is
        // trimmed.
        if (start + len != end) cp = 0xFFFD;
        if (!is_white_space(cp)) break;
        end = start;
    }
    return text.substr(0, end);
}

void append_lower(std::string& out, std::string_view text) {
    if (is_ascii(text)) {
        std::size_t base = out.size();
        out.append(text);
        for (std::size_t i = base; i < out.size(); ++i) {
            char c = out[i];
            if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
        }
        return;
    }
    // Through UTF-16 for ICU's full mapping.
    std::vector<UChar> wide(text.size() + 1);
    int32_t wide_len = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wide_len, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    // If conversion fails, the text is appended unchanged.
    if (U_FAILURE(status)) { out.append(text); return; }
    std::vector<UChar> lower(static_cast<std::size_t>(wide_len) * 3 + 1);
    status = U_ZERO_ERROR;
    int32_t lower_len = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(),
                                     wide_len, "", &status);
    if (U_FAILURE(status)) { out.append(text); return; }
    std::size_t base = out.size();
    // Each UTF-16 unit becomes at most three UTF-8 bytes, since a surrogate pair of two units
    // becomes four bytes, and out is shrunk to the written length afterwards.
    out.resize(base + static_cast<std::size_t>(lower_len) * 3 + 1);
    int32_t out_len = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data() + base, static_cast<int32_t>(out.size() - base), &out_len,
                       lower.data(), lower_len, 0xFFFD, nullptr, &status);
    // If this conversion fails, everything appended here is dropped and out is left as it was.
    out.resize(U_FAILURE(status) ? base : base + static_cast<std::size_t>(out_len));
}

std::string to_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_lower(out, text);
    return out;
}

}  // namespace kwo_core
