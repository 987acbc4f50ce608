/*
 * Holds the fixed table of rules, each with its id, severity and description, and the lookups over
 * it. Rows are indexed directly by the Rule value, and a compile-time check stops the build unless
 * row i describes rule i. A second table maps each core lint check, by its enum value, to the rule
 * it reports or to none. Severity names are looked up by index in one direction and by case-blind
 * comparison in the other.
 */
#include "rules.hpp"

#include <cctype>

namespace kwo_check {

namespace {

using S = Severity;
using R = Rule;

// rule_info indexes this array by the enum value, so each Rule's row must sit at that Rule's
// position.
constexpr std::array<RuleInfo, kRuleCount> kRules = {{
    {R::ClaimWithoutEvidence, "claim-without-evidence", S::Warning,
     "A claim stands in a document that holds no @evidence block."},
    {R::BrokenReference, "broken-reference", S::Error,
     "An @ref names an id that no block carries."},
    {R::BrokenEvidenceLink, "broken-evidence-link", S::Error,
     "A refs attribute names an id that no block carries."},
    {R::OrphanedMedia, "orphaned-media", S::Warning,
     "A figure, audio or video directive has no src attribute."},
    {R::DuplicateId, "duplicate-id", S::Error, "Two or more blocks carry the same id."},
    {R::EmptySection, "empty-section", S::Warning,
     "A section, at any level, has no child blocks: its body is missing or was cut off by a blank line."},
    {R::MissingTitle, "missing-title", S::Warning, "The document has no #title: metadata line."},
    {R::EmptyFootnote, "empty-footnote", S::Warning, "A footnote ~~ has no text."},
    {R::MalformedTable, "malformed-table", S::Warning, "A table has no header row or no data rows."},
    {R::UndefinedTerm, "undefined-term", S::Warning,
     "A claim stresses a term that no @definition defines."},
    {R::UnknownDirective, "unknown-directive", S::Warning,
     "A line starting with @ names no directive: it stays literal text and the lines below it, up to the next blank line, are dropped."},
    {R::UnclosedContainer, "unclosed-container", S::Warning,
     "A @skill, @scenario or @artifact_skill has no closing line and swallows everything after it."},
    {R::StrayClosingLine, "stray-closing-line", S::Warning,
     "A closing line (@/skill, @/step, ...) closes no open container; it stays literal text and drops the lines below it."},
    {R::ByteOrderMark, "byte-order-mark", S::Warning,
     "The text starts with a byte order mark, which hides the first line's metadata or directive."},
    {R::LegacyEnd, "legacy-end", S::Error,
     "A version 1 @end line: the document does not parse; run kwo migrate-syntax."},
    {R::DuplicateStepOrder, "duplicate-step-order", S::Warning,
     "Two steps of the same container carry the same order attribute."},
    {R::EmptyReference, "empty-reference", S::Warning, "An @ref[] names no id."},
    {R::SkillMissingName, "skill-missing-name", S::Warning, "The skill has no name."},
    {R::SkillMissingDescription, "skill-missing-description", S::Warning,
     "The skill has no description, which agents read to decide when to use it."},
    {R::SkillNameFormat, "skill-name-format", S::Warning,
     "A skill name is 1 to 64 lower-case letters, digits and hyphens."},
    {R::SkillDescriptionTooLong, "skill-description-too-long", S::Warning,
     "A skill description holds at most 1,024 characters."},
    {R::SkillBodyTooLong, "skill-body-too-long", S::Info,
     "A skill body over 500 lines: move detail into files the skill refers to."},
    {R::SuppressionWithoutReason, "suppression-without-reason", S::Warning,
     "A kwo-audit-allow marker without a rule id or a reason suppresses nothing."},
}};

// constexpr so the static_assert below runs it at compile time over all kRuleCount rows.
constexpr bool rows_in_enum_order() {
    for (std::size_t i = 0; i < kRules.size(); ++i)
        if (static_cast<std::size_t>(kRules[i].rule) != i) return false;
    return true;
}
static_assert(rows_in_enum_order(), "one row per Rule, in enum order");

// The lint checks in their order; the last three never fail.
constexpr std::optional<Rule> kLintRules[] = {
    R::ClaimWithoutEvidence, R::BrokenReference, R::BrokenEvidenceLink, R::OrphanedMedia,
    R::DuplicateId,          R::EmptySection,    R::MissingTitle,       R::EmptyFootnote,
    R::MalformedTable,       R::UndefinedTerm,   std::nullopt,          std::nullopt,
    std::nullopt};
// Ties the table's length to DependencyCycle's value plus one, the range of indices
// rule_of_lint_check reads.
static_assert(std::size(kLintRules) == static_cast<std::size_t>(kwo_core::DocLintCheck::DependencyCycle) + 1);

// Ordered as the Severity enum: severity_name indexes it by the value, and find_severity turns an
// index back into one.
constexpr std::string_view kSeverityNames[] = {"Error", "Warning", "Info"};

// Byte-wise ASCII comparison; the cast to unsigned char keeps std::tolower defined for bytes above
// 127.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

const std::array<RuleInfo, kRuleCount>& all_rules() { return kRules; }

const RuleInfo& rule_info(Rule rule) { return kRules[static_cast<std::size_t>(rule)]; }

// Ids match exactly, case included; an unknown id gives nullopt.
std::optional<Rule> find_rule(std::string_view id) {
    for (const RuleInfo& info : kRules)
        if (info.id == id) return info.rule;
    return std::nullopt;
}

std::string_view severity_name(Severity severity) {
    return kSeverityNames[static_cast<std::size_t>(severity)];
}

// Case is ignored, so «warning» and «WARNING» both give Severity::Warning; an unknown name gives
// nullopt.
std::optional<Severity> find_severity(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kSeverityNames); ++i)
        if (equal_ignoring_case(kSeverityNames[i], name)) return static_cast<Severity>(i);
    return std::nullopt;
}

// Gives nullopt for checks without a rule, which run_lint_rules then skips.
std::optional<Rule> rule_of_lint_check(kwo_core::DocLintCheck check) {
    return kLintRules[static_cast<std::size_t>(check)];
}

}  // namespace kwo_check
