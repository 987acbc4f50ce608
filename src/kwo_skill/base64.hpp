#pragma once
// Base64 with the standard alphabet and "=" padding. The decoder accepts only the
// canonical encoding: exact padding, no stray trailing bits, no characters outside
// the alphabet (white space included).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/result.hpp"

namespace kwo_skill {

std::string base64_encode(const std::uint8_t* data, std::size_t size);

// The decoded bytes, or one of the texts "Invalid symbol {byte}, offset {offset}.",
// "Invalid input length: {length}", "Invalid last symbol {byte}, offset {offset}."
// and "Invalid padding".
kwo_core::Result<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text);

}  // namespace kwo_skill
