#pragma once
#include <cstdint>

namespace kwo_core {

// A region of the text that was parsed, in UTF-8 byte offsets.
struct Span {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const Span&) const = default;
};

}  // namespace kwo_core
