/*
 * Runs the audit over one source. It splits the source into units for its format, collects raw
 * hits for each unit, and adds hits for malformed inline markers. It then keeps one hit per start
 * and rule, turns byte offsets into lines and columns, and marks the findings that inline markers
 * suppress. Format names map to InputFormat through a small table.
 */
#include "audit.hpp"

#include <algorithm>

#include "positions.hpp"
#include "suppress.hpp"
#include "unit_audit.hpp"
#include "units.hpp"

namespace kwo_audit {

namespace {

struct FormatName {
    std::string_view name;
    InputFormat format;
};

constexpr FormatName kFormats[] = {
    {"kwo", InputFormat::Kwo},   {"skill-md", InputFormat::SkillMd}, {"markdown", InputFormat::Markdown},
    {"html", InputFormat::Html}, {"json", InputFormat::Json},
};

// One finding per rule and start; the highest severity wins.
void deduplicate(std::vector<SourceHit>& hits) {
    // Sorting by start, then rule, then descending severity puts the most severe hit of each
    // start-and-rule group first, so std::unique keeps it; among equal severities the stable sort
    // keeps the earliest pushed.
    std::stable_sort(hits.begin(), hits.end(), [](const SourceHit& a, const SourceHit& b) {
        if (a.begin != b.begin) return a.begin < b.begin;
        if (a.rule != b.rule) return a.rule < b.rule;
        return a.severity > b.severity;
    });
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [](const SourceHit& a, const SourceHit& b) { return a.begin == b.begin && a.rule == b.rule; }),
               hits.end());
}

std::string message_of(const SourceHit& hit) {
    std::string m(rule_info(hit.rule).message);
    if (!hit.detail.empty()) m += ": " + hit.detail;
    return m;
}

// A marker with no rule ids or no reason becomes a Low finding of its own; when both are missing,
// the message names the missing rule id.
void marker_findings(const std::vector<InlineMarker>& markers, std::vector<SourceHit>& hits) {
    for (const InlineMarker& m : markers)
        if (m.reason.empty() || m.rules.empty())
            hits.push_back({RuleId::MarkerWithoutReason, Severity::Low, m.begin, m.end,
                            m.rules.empty() ? "no rule id given" : "no reason after \" -- \""});
}

std::vector<AuditFinding> to_findings(std::string_view source, const std::vector<SourceHit>& hits) {
    // Both ends of every hit are located in one call: entry 2i is the start of hit i and 2i + 1 is
    // its end.
    std::vector<std::uint64_t> offsets;
    offsets.reserve(hits.size() * 2);
    for (const SourceHit& h : hits) {
        offsets.push_back(h.begin);
        offsets.push_back(h.end);
    }
    const std::vector<Position> at = locate(source, offsets);
    std::vector<AuditFinding> findings;
    findings.reserve(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const SourceHit& h = hits[i];
        AuditFinding f;
        f.rule = &rule_info(h.rule);
        f.severity = h.severity;
        f.message = message_of(h);
        f.line = at[2 * i].line;
        f.column = at[2 * i].column;
        f.end_line = at[2 * i + 1].line;
        f.end_column = at[2 * i + 1].column;
        f.offset = h.begin;
        f.end_offset = h.end;
        f.excerpt = excerpt_of(source, h.begin, h.end);
        findings.push_back(std::move(f));
    }
    return findings;
}

}  // namespace

std::optional<InputFormat> input_format(std::string_view name) {
    for (const FormatName& f : kFormats)
        if (f.name == name) return f.format;
    return std::nullopt;
}

std::string_view input_format_names() { return "kwo, skill-md, markdown, html, json"; }

std::vector<AuditFinding> audit_source(std::string_view source, InputFormat format, const AuditOptions& options) {
    std::vector<SourceHit> hits;
    for (const Unit& unit : split_units(source, format)) audit_unit(source, unit, options, hits);
    const std::vector<InlineMarker> markers = find_inline_markers(source);
    marker_findings(markers, hits);
    deduplicate(hits);
    std::vector<AuditFinding> findings = to_findings(source, hits);
    // Suppression runs after deduplication and location, so suppressed findings are still
    // returned, only marked.
    apply_inline_markers(markers, findings);
    return findings;
}

}  // namespace kwo_audit
