#pragma once
// Unicode helpers shared by every subsystem: decoding, trimming, word characters,
// lower-casing. ASCII is handled without ICU.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kwo_core {

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF): the offset of
// the first byte that does not start a valid sequence, or none.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);
bool is_valid_utf8(std::string_view text);
bool is_ascii(std::string_view text);
// The longest prefix of `text` of at most `limit` bytes that ends on a character boundary.
std::string_view cut_at_char(std::string_view text, std::size_t limit);

// Decodes the code point at `pos`, storing its byte length in `len`; text from outside
// is decoded leniently: an invalid byte decodes as U+FFFD with length 1.
char32_t decode_utf8(std::string_view text, std::size_t pos, std::size_t& len);
void append_utf8(std::string& out, char32_t cp);

bool is_white_space(char32_t cp);           // Unicode White_Space
bool is_word_char(char32_t cp);             // Alphabetic, Nd, Nl, No, or "_"
bool is_alphanumeric(char32_t cp);          // Alphabetic, Nd, Nl, No
bool is_grapheme_extend(char32_t cp);
bool is_printable(char32_t cp);             // not Cc, Cf, Cs, Co, Cn, Zl, Zp, or Zs other than " "

// Trimming removes Unicode White_Space. Text that begins (ends) with a printable ASCII
// byte, most text, is answered inline; the rest decodes out of line.
std::string_view trim_start_general(std::string_view text);
std::string_view trim_end_general(std::string_view text);

inline bool is_printable_ascii(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F;
}
inline std::string_view trim_start(std::string_view text) {
    return !text.empty() && is_printable_ascii(text.front()) ? text : trim_start_general(text);
}
inline std::string_view trim_end(std::string_view text) {
    return !text.empty() && is_printable_ascii(text.back()) ? text : trim_end_general(text);
}
inline std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }
inline bool is_blank(std::string_view text) { return trim_start(text).empty(); }

// Full Unicode lower-case mapping (root locale, final sigma included).
std::string to_lower(std::string_view text);
// Appends the lower-cased text to `out`.
void append_lower(std::string& out, std::string_view text);

}  // namespace kwo_core
