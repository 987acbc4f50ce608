/*
 * A fixed table maps lower-case level-2 headings to a skill block type and a grade, and
 * `find_heading` matches a heading against it after lower-casing and trimming. Several spellings
 * map to one type.
 */
#include "section_headings.hpp"

#include <string>

#include "../kwo_core/unicode.hpp"

namespace kwo_skill {

namespace {

using kwo_core::SkillBlockType;

// Lookup compares the lowered, trimmed input by exact equality, so every heading here must stay
// lower-case with no edge spaces. Because several headings share a type, mapping a type back to a
// heading is not one-to-one.
constexpr HeadingEntry kHeadings[] = {
    {"steps", SkillBlockType::Step, 0},
    {"procedure", SkillBlockType::Step, 0},
    {"checklist", SkillBlockType::Step, 0},
    {"instructions", SkillBlockType::Step, 0},
    {"verify", SkillBlockType::Verify, 0},
    {"testing", SkillBlockType::Verify, 0},
    {"verification", SkillBlockType::Verify, 0},
    {"requirements", SkillBlockType::Precondition, 0},
    {"prerequisites", SkillBlockType::Precondition, 0},
    {"preconditions", SkillBlockType::Precondition, 0},
    {"usage", SkillBlockType::Example, 0},
    {"examples", SkillBlockType::Example, 0},
    {"tools", SkillBlockType::Tool, 1},
    {"commands", SkillBlockType::Tool, 1},
    {"output", SkillBlockType::OutputContract, 1},
    {"expected output", SkillBlockType::OutputContract, 1},
    {"fallback", SkillBlockType::Fallback, 1},
    {"recovery", SkillBlockType::Fallback, 1},
    {"red flags", SkillBlockType::RedFlag, 1},
    {"anti-patterns", SkillBlockType::RedFlag, 1},
    {"common mistakes", SkillBlockType::RedFlag, 1},
    {"choose", SkillBlockType::Decision, 2},
    {"options", SkillBlockType::Decision, 2},
    {"decision", SkillBlockType::Decision, 2},
};

}  // namespace

const HeadingEntry* find_heading(std::string_view heading) {
    // The lowered copy lives in `key` because `wanted` is a view into it, so `key` must outlive
    // the loop below.
    std::string key = kwo_core::to_lower(heading);
    std::string_view wanted = kwo_core::trim(key);
    for (const HeadingEntry& entry : kHeadings)
        if (entry.heading == wanted) return &entry;
    return nullptr;
}

}  // namespace kwo_skill
