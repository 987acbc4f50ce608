#pragma once
// The rules of `check`: one row per rule with its stable id, default severity and the
// sentence the documentation and the language server show for it.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "../kwo_core/lint.hpp"

namespace kwo_check {

enum class Severity { Error, Warning, Info };

enum class Rule {
    // The ten structural lint checks, in their order.
    ClaimWithoutEvidence,
    BrokenReference,
    BrokenEvidenceLink,
    OrphanedMedia,
    DuplicateId,
    EmptySection,
    MissingTitle,
    EmptyFootnote,
    MalformedTable,
    UndefinedTerm,
    // Source structure.
    UnknownDirective,
    UnclosedContainer,
    StrayClosingLine,
    ByteOrderMark,
    LegacyEnd,
    DuplicateStepOrder,
    EmptyReference,
    // Agent Skills guidance for the skill and its SKILL.md.
    SkillMissingName,
    SkillMissingDescription,
    SkillNameFormat,
    SkillDescriptionTooLong,
    SkillBodyTooLong,
    // Suppression markers.
    SuppressionWithoutReason,
};

struct RuleInfo {
    Rule rule;
    std::string_view id;
    Severity severity;
    std::string_view summary;
};

inline constexpr std::size_t kRuleCount = static_cast<std::size_t>(Rule::SuppressionWithoutReason) + 1;

const std::array<RuleInfo, kRuleCount>& all_rules();
const RuleInfo& rule_info(Rule rule);
std::optional<Rule> find_rule(std::string_view id);

std::string_view severity_name(Severity severity);  // "Error", "Warning", "Info"
// "error", "Warning", ... in any letter case.
std::optional<Severity> find_severity(std::string_view name);

// The check rule that reports a failing result of a lint check; none for the checks
// that never fail.
std::optional<Rule> rule_of_lint_check(kwo_core::DocLintCheck check);

}  // namespace kwo_check
