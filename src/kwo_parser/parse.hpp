#pragma once
// Parser entry: KWO source text to a Document, or the legacy-syntax error.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "../kwo_core/ast.hpp"
#include "../kwo_core/error.hpp"
#include "../kwo_core/result.hpp"

namespace kwo_parser {

using ParseResult = kwo_core::Result<kwo_core::Document, std::vector<kwo_core::ParseError>>;

ParseResult parse(std::string_view source);

// The offset of the first legacy v1 "@end" line (after its indentation), the line
// that makes `parse` fail; none in v2 source.
std::optional<std::uint64_t> first_legacy_end(std::string_view source);

}  // namespace kwo_parser
