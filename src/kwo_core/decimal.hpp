#pragma once
// The shortest decimal digits that read back as the same double, and the layouts
// the outputs use for them (JSON IR numbers, reader messages, LML attributes).
#include <string>

namespace kwo_core {

struct ShortestDecimal {
    bool negative = false;
    std::string digits;  // significant digits, no point: "125" for 12.5
    int exponent = 0;    // power of ten of the first digit: 1 for 12.5
};

// `value` must be finite.
ShortestDecimal shortest_decimal(double value);

// Plain decimal, never an exponent: "12.5", "0.00001", "1000"; with `point_zero`
// a whole number gets ".0" ("1000.0").
void append_plain_decimal(std::string& out, const ShortestDecimal& d, bool point_zero);

// First digit, the rest after a point if any, then "e" and the exponent: "2.5e-7";
// with `plus_sign` a positive exponent is written "e+16".
void append_scientific(std::string& out, const ShortestDecimal& d, bool plus_sign);

}  // namespace kwo_core
