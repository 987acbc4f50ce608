#pragma once
// SKILL.md import: a line-oriented reader of front matter, a level-1 title, free
// text and level-2 sections. Well-known section headings become typed skill blocks,
// other sections plain sections; inline Markdown stays literal text.
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

// A section heading that was recognised, what it became and how firmly it maps
// (0: core skill parts, 1: supporting parts, 2: choices).
struct ImportMapping {
    std::string heading;
    kwo_core::SkillBlockType mapped_type;
    int grade;
};

struct SkillImportResult {
    std::vector<ImportMapping> mappings;
    kwo_core::Block block;
};

// Never fails: any text imports.
SkillImportResult import_skill_md(std::string_view source);

}  // namespace kwo_skill
