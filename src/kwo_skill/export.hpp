#pragma once
// SKILL.md export of a skill block: front matter with name, description, version,
// the content hash and the full hash (of the full canonical form), a level-1
// heading, the skill's text, its steps as a numbered list and one level-2 section
// per other skill sub-block. Lossy by design: titles,
// ids, other attributes, non-skill blocks and grandchildren are not written.
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

// The SKILL.md text; empty for a block that is not a Skill block.
std::string export_skill_md(const kwo_core::Block& block);

}  // namespace kwo_skill
