#pragma once
// SKILL.md export of a skill block: front matter with name, description, version,
// the content hash and the full hash (of the full canonical form), a level-1
// heading, the skill's text, its steps as a numbered list and one level-2 section
// per other skill part; the parts of scenarios and artifact skills one level
// deeper, other blocks in Markdown form. Every text of the skill reaches the file;
// ids and attributes other than name, description and version do not.
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

// The SKILL.md text; empty for a block that is not a Skill block.
std::string export_skill_md(const kwo_core::Block& block);

// The SKILL.md text of the document's first top-level Skill block; empty when it
// has none. The output format "skill-md".
std::string render_skill_md(const kwo_core::Document& doc);

}  // namespace kwo_skill
