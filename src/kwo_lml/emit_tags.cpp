// Tag words of the LML modes, indexed by the enumerations' declaration order.
#include "emit_mode.hpp"

namespace kwo_lml {

using namespace kwo_core;

namespace {

constexpr std::string_view kSkillTags[] = {
    "SKILL", "STEP", "VERIFY", "PRECONDITION", "OUTPUT_CONTRACT", "DECISION", "TOOL",
    "FALLBACK", "RED_FLAG", "EXAMPLE", "SCENARIO", "ARTIFACT_SKILL", "INPUT_SCHEMA",
    "TEMPLATE", "BINDING", "GENERATE", "EXPORT"};
constexpr std::string_view kSkillTagsShort[] = {
    "SK", "ST", "VER", "PRE", "OC", "DEC", "TL", "FB", "RF", "EX", "SCN", "ART", "INP",
    "TPL", "BND", "GEN", "EXP"};
constexpr std::string_view kSkillTagsAggressive[] = {
    "@skill", "@step", "@verify", "@pre", "@output", "@decision", "@tool", "@fallback",
    "@redflag", "@example", "@scenario", "@artifact_skill", "@input_schema", "@template",
    "@binding", "@generate", "@export"};

constexpr std::string_view kSemanticTags[] = {
    "CLAIM", "EVIDENCE", "DEFINITION", "THEOREM", "ASSUMPTION", "RESULT", "CONCLUSION",
    "REQUIREMENT", "RECOMMENDATION"};
constexpr std::string_view kSemanticTagsShort[] = {
    "CL", "EV", "DEF", "THM", "ASM", "RES", "CON", "REQ", "REC"};
constexpr std::string_view kSemanticNames[] = {
    "claim", "evidence", "definition", "theorem", "assumption", "result", "conclusion",
    "requirement", "recommendation"};

constexpr std::string_view kCalloutTags[] = {"NOTE", "WARNING", "INFO", "TIP"};
constexpr std::string_view kCalloutTagsShort[] = {"N", "W", "I", "T"};

template <typename Enum, std::size_t N>
std::string_view word(const std::string_view (&table)[N], Enum value) {
    return table[static_cast<std::size_t>(value)];
}

}  // namespace

std::string_view skill_block_tag(SkillBlockType t) { return word(kSkillTags, t); }
std::string_view skill_block_tag_short(SkillBlockType t) { return word(kSkillTagsShort, t); }
std::string_view skill_block_tag_aggressive(SkillBlockType t) {
    return word(kSkillTagsAggressive, t);
}
std::string_view semantic_block_tag(SemanticBlockType t) { return word(kSemanticTags, t); }
std::string_view semantic_block_tag_short(SemanticBlockType t) {
    return word(kSemanticTagsShort, t);
}
std::string_view semantic_block_name(SemanticBlockType t) { return word(kSemanticNames, t); }
std::string_view callout_tag(CalloutType t) { return word(kCalloutTags, t); }
std::string_view callout_tag_short(CalloutType t) { return word(kCalloutTagsShort, t); }

}  // namespace kwo_lml
