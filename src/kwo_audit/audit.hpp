#pragma once
// The security audit: every text an agent reads, normalised and decoded, checked
// against the rule set of rules.cpp; findings located by line and column in the
// text the caller gave, in any input format.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options.hpp"
#include "rules.hpp"

namespace kwo_audit {

enum class InputFormat { Kwo, SkillMd, Markdown, Html, Json };

std::optional<InputFormat> input_format(std::string_view name);
// "kwo", "skill-md", "markdown", "html", "json", comma-separated, for messages.
std::string_view input_format_names();

struct Suppression {
    enum class Kind { Inline, Baseline } kind;
    std::string reason;
};

struct AuditFinding {
    const RuleInfo* rule = nullptr;
    Severity severity = Severity::Low;
    std::string message;
    std::size_t line = 1, column = 1;          // 1-based; columns count code points
    std::size_t end_line = 1, end_column = 1;  // the position just past the payload
    std::string excerpt;
    std::uint64_t offset = 0, end_offset = 0;  // bytes of the source
    std::optional<Suppression> suppression;
};

// Every finding, in source order; inline suppression markers are applied (the
// suppressed findings stay, marked). Never fails.
std::vector<AuditFinding> audit_source(std::string_view source, InputFormat format,
                                       const AuditOptions& options = {});

// The findings as a pretty JSON array.
std::string audit_report_json(const std::vector<AuditFinding>& findings);

// A stable fingerprint of a finding for baselines: its rule and the payload text,
// not its position (so that unrelated edits do not invalidate a baseline).
std::string finding_fingerprint(const AuditFinding& finding);

}  // namespace kwo_audit
