#pragma once
// Suppression: inline markers in the audited text and baseline files.
//
// Inline marker, anywhere on a line (usually in a comment):
//     kwo-audit-allow RULE-ID[,RULE-ID...] -- REASON
// It covers findings of those rules that start on its own line or on the next
// non-blank line. The reason is required; Critical findings are never suppressed
// inline (a skill cannot vouch for its own worst content).
//
// Baseline file: a first line "kwo-audit-baseline 1", then one finding a line:
//     FINGERPRINT<TAB>RULE-ID<TAB>PATH
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "audit.hpp"
#include "kwo_core/suppression.hpp"

namespace kwo_audit {

inline constexpr std::string_view kInlineMarker = kwo_core::kSuppressionMarker;
inline constexpr std::string_view kBaselineHeader = "kwo-audit-baseline 1";

struct InlineMarker {
    std::uint64_t begin, end;               // the marker text
    std::uint64_t covers_begin, covers_end;  // its line and the next non-blank line
    std::vector<std::string> rules;
    std::string reason;
};

std::vector<InlineMarker> find_inline_markers(std::string_view source);

// Marks the findings that a marker covers.
void apply_inline_markers(const std::vector<InlineMarker>& markers, std::vector<AuditFinding>& findings);

// (path, rule, fingerprint) -> how many findings the baseline accepts.
using Baseline = std::map<std::tuple<std::string, std::string, std::string>, std::size_t>;

// Nothing when the text is no baseline (the header is missing).
std::optional<Baseline> parse_baseline(std::string_view text);
std::string baseline_line(std::string_view path, const AuditFinding& finding);
// Marks findings of `path` found in the baseline; each entry is used once.
void apply_baseline(Baseline& baseline, std::string_view path, std::vector<AuditFinding>& findings);

}  // namespace kwo_audit
