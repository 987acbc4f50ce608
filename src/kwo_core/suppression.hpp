#pragma once
// Inline suppression markers, one syntax for every rule set (check and audit):
//
//     kwo-ignore[rule-a, rule-b]: the reason this is fine
//
// The marker may stand anywhere on a line: in KWO prose, or inside an HTML comment
// («<!-- kwo-ignore[...]: ... -->») in Markdown and SKILL.md. It silences the named
// rules on its own line and on the next non-blank line; «*» names every rule. The
// reason after the colon is required: a marker without one silences nothing, and the
// analysis reports it instead.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "span.hpp"

namespace kwo_core {

inline constexpr std::string_view kSuppressionMarker = "kwo-ignore[";

struct SuppressionMarker {
    Span span;                       // the marker, from "kwo-ignore" to the end of its reason
    std::size_t line = 0;            // 1-based line of the marker
    std::size_t next_line = 0;       // the next non-blank line; past the last line when none
    std::vector<std::string> rules;  // trimmed, empty names dropped
    std::string reason;              // trimmed; empty when missing
};

// Every marker of the text, in order. Linear in the text.
std::vector<SuppressionMarker> find_suppression_markers(std::string_view text);

// True when a marker with a reason silences `rule` on 1-based `line`.
bool is_suppressed(const std::vector<SuppressionMarker>& markers, std::string_view rule,
                   std::size_t line);

}  // namespace kwo_core
