#pragma once
// The input cut into units the matchers read one at a time: paragraphs, headings and
// code lines of text formats, the string values of JSON. Units are bounded in size,
// so every later step works on a small slice and the whole audit stays linear.
#include <cstddef>
#include <string_view>
#include <vector>

#include "audit.hpp"
#include "fold.hpp"

namespace kwo_audit {

struct Unit {
    std::size_t begin, end;  // bytes of the source
    Decoding decoding;
    bool setup_section;      // under a setup, installation or prerequisites heading
};

std::vector<Unit> split_units(std::string_view source, InputFormat format);

}  // namespace kwo_audit
