/*
 * Turns a finite double into its shortest round-trip digits and exponent, which the two writers
 * then lay out as plain decimal or scientific text.
 */
#include "decimal.hpp"

#include <charconv>
#include <string_view>

namespace kwo_core {

ShortestDecimal shortest_decimal(double value) {
    char buf[40];  // "-d.ddddddddddddddddde-308"
    // Scientific form with no precision gives the shortest digits that read back exactly, as one
    // digit, a point, the rest and a signed exponent: 12.5 gives "1.25e+01".
    auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    ShortestDecimal d;
    if (text.front() == '-') {
        d.negative = true;
        text.remove_prefix(1);
    }
    std::size_t e_pos = text.find('e');
    for (char c : text.substr(0, e_pos))
        if (c != '.') d.digits.push_back(c);
    std::string_view exp_text = text.substr(e_pos + 1);
    // from_chars takes no leading plus, so it is dropped: "+01" parses as 1 and "-07" as -7.
    if (exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), d.exponent);
    return d;
}

void append_plain_decimal(std::string& out, const ShortestDecimal& d, bool point_zero) {
    if (d.negative) out.push_back('-');
    if (d.exponent < 0) {
        out.append("0.");
        // Zeros between the point and the first digit: 1e-5 has exponent -5, so four zeros come
        // before the digit "1".
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out.append(d.digits);
        return;
    }
    auto integer_digits = static_cast<std::size_t>(d.exponent) + 1;
    if (d.digits.size() <= integer_digits) {
        out.append(d.digits);
        out.append(integer_digits - d.digits.size(), '0');
        if (point_zero) out.append(".0");
        return;
    }
    // More digits than the integer part holds: "125" with exponent 1 splits into "12" and "5".
    out.append(d.digits, 0, integer_digits);
    out.push_back('.');
    out.append(d.digits, integer_digits);
}

void append_scientific(std::string& out, const ShortestDecimal& d, bool plus_sign) {
    if (d.negative) out.push_back('-');
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        out.push_back('.');
        out.append(d.digits, 1);
    }
    out.push_back('e');
    if (d.exponent < 0) out.push_back('-');
    else if (plus_sign) out.push_back('+');
    out.append(std::to_string(d.exponent < 0 ? -d.exponent : d.exponent));
}

}  // namespace kwo_core
