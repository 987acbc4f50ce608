#pragma once
// SKILL.md import.
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

struct SkillImportResult {
    kwo_core::Block block;
};

SkillImportResult import_skill_md(std::string_view source);

}  // namespace kwo_skill
