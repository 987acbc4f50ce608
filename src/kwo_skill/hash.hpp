#pragma once
// The content hash of a skill: "sha256:" and 64 lower-case hex digits.
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

std::string compute_skill_hash(const kwo_core::Block& block);

}  // namespace kwo_skill
