#pragma once
// SHA-256 as the skill hashes write it.
#include <string>
#include <string_view>

namespace kwo_skill {

// `prefix` followed by the 64 lower-case hex digits of the SHA-256 of `bytes`.
std::string sha256_hex(std::string_view prefix, std::string_view bytes);

}  // namespace kwo_skill
