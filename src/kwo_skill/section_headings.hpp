#pragma once
// The level-2 headings of a SKILL.md that name a skill part: the reader maps them
// to skill block types, the writer uses a title as heading only when it maps back.
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

struct HeadingEntry {
    std::string_view heading;  // lower-case
    kwo_core::SkillBlockType type;
    int grade;  // 0: core skill parts, 1: supporting parts, 2: choices
};

// The entry of a heading, compared after lower-casing and trimming; null when the
// heading names no skill part.
const HeadingEntry* find_heading(std::string_view heading);

}  // namespace kwo_skill
