#include "json_out.hpp"

#include "decimal.hpp"

#include <cmath>

namespace kwo_core {

void append_json_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    ShortestDecimal d = shortest_decimal(value);
    if (d.exponent >= -5 && d.exponent <= 15) append_plain_decimal(out, d, true);
    else append_scientific(out, d, true);
}

}  // namespace kwo_core
