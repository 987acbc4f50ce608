#pragma once
// Byte offsets of the source to 1-based lines and code-point columns, all at once
// in one pass (so many findings on one long line stay linear), and the excerpt of a
// payload with invisible characters made visible.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kwo_audit {

struct Position {
    std::size_t line = 1, column = 1;
};

// The positions of `offsets` (any order), in the same order.
std::vector<Position> locate(std::string_view source, const std::vector<std::uint64_t>& offsets);

// Source bytes [begin, end), at most about 160 bytes, invisible and control
// characters written as <U+XXXX>.
std::string excerpt_of(std::string_view source, std::size_t begin, std::size_t end);

}  // namespace kwo_audit
