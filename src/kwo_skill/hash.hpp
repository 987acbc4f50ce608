#pragma once
// The content hash of a skill: "sha256:" and 64 lower-case hex digits over the
// canonical text of its content and sub-blocks. The skill's own id, title and
// attributes, and any stored "hash" attribute below it, stay out of the text.
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

std::string compute_skill_hash(const kwo_core::Block& block);

}  // namespace kwo_skill
