#pragma once
// Inline suppression markers, one syntax for every rule set (check and the audit):
//
//     kwo-audit-allow RULE-ID[,RULE-ID...] -- REASON
//
// anywhere on a line, usually in a comment of the host format («<!-- ... -->» in
// Markdown and SKILL.md, a line of its own in KWO). A marker covers findings of the
// named rules (exact ids) that start on its own line or on the next non-blank line.
// The reason after " -- " is required: a marker without one, or without a rule id,
// silences nothing, and the analysis reports it instead.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "span.hpp"

namespace kwo_core {

inline constexpr std::string_view kSuppressionMarker = "kwo-audit-allow";

struct SuppressionMarker {
    Span span;                       // the marker text, up to a comment closer or the line end
    std::size_t line = 0;            // 1-based line of the marker
    std::size_t next_line = 0;       // the next non-blank line; past the last line when none
    std::vector<std::string> rules;  // trimmed, empty names dropped
    std::string reason;              // trimmed; empty when missing

    bool usable() const { return !reason.empty() && !rules.empty(); }
};

// Every marker of the text, in order. Linear in the text.
std::vector<SuppressionMarker> find_suppression_markers(std::string_view text);

// True when a usable marker names `rule` and covers 1-based `line`.
bool is_suppressed(const std::vector<SuppressionMarker>& markers, std::string_view rule,
                   std::size_t line);

}  // namespace kwo_core
