#pragma once
// SKILL.md export of a skill block.
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

std::string export_skill_md(const kwo_core::Block& block);

}  // namespace kwo_skill
