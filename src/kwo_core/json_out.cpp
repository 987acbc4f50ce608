/*
 * Out-of-line helpers for the JSON layout: per-string character tallies for CountSink, the
 * narrowest text form a UTF-8 string needs, and JSON text for doubles.
 */
#include "json_out.hpp"

#include "decimal.hpp"
#include "unicode.hpp"

#include <cmath>

namespace kwo_core {

void CountSink::non_ascii(std::string_view text) {
    for (unsigned char b : text) {
        if ((b & 0xC0) == 0x80) ++continuations;
        else if (b > max_lead) max_lead = b;
    }
    // Once one string is found invalid, later strings skip the UTF-8 check.
    if (valid_utf8 && !is_valid_utf8(text)) valid_utf8 = false;
}

TextForm text_form(std::string_view utf8) {
    unsigned char top = 0;  // a plain loop: compilers turn it into a vector maximum
    for (unsigned char b : utf8) top = b > top ? b : top;
    // Lead bytes below 0xC4 encode at most U+00FF, so a top byte of 0xC3 gives Latin1 and 0xC4
    // gives Ucs2.
    return top < 0x80 ? TextForm::Ascii : top < 0xC4 ? TextForm::Latin1 : top < 0xF0 ? TextForm::Ucs2 : TextForm::Ucs4;
}

void append_json_double(std::string& out, double value) {
    // JSON has no literal for NaN or infinity.
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    ShortestDecimal d = shortest_decimal(value);
    if (d.exponent >= -5 && d.exponent <= 15) append_plain_decimal(out, d, true);
    else append_scientific(out, d, true);
}

}  // namespace kwo_core
