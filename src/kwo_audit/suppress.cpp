/*
 * Turns inline suppression markers into covered byte ranges and applies them to findings, and
 * reads, writes and consumes baseline entries. find_inline_markers feeds apply_inline_markers,
 * which needs findings sorted by offset. parse_baseline builds a count map that apply_baseline
 * decrements, so a map shared across calls lets each accepted line silence one finding.
 */
#include "suppress.hpp"

#include <algorithm>

#include "kwo_core/suppression.hpp"

namespace kwo_audit {

namespace {

// The offset of the newline ending the line that holds pos, or the text size on the last line.
std::size_t line_end(std::string_view s, std::size_t pos) {
    std::size_t nl = s.find('\n', pos);
    return nl == std::string_view::npos ? s.size() : nl;
}

}  // namespace

std::vector<InlineMarker> find_inline_markers(std::string_view s) {
    // One parser of the marker for every rule set; here its lines become offsets.
    const std::vector<kwo_core::SuppressionMarker> found = kwo_core::find_suppression_markers(s);
    std::vector<InlineMarker> markers;
    markers.reserve(found.size());
    std::size_t line = 1, line_start = 0;  // walked forward: markers come in line order
    // A second cursor for the covered line; when it lags the marker's own line it is pulled up to
    // it, so both cursors only move forward.
    std::size_t covered_line = 1, covered_start = 0;
    auto advance = [&](std::size_t& number, std::size_t& start, std::size_t target) {
        // Stepping past a last line without a newline leaves start at size + 1 and stops the walk,
        // which later signals that no such line exists.
        while (number < target && start <= s.size()) {
            const std::size_t nl = s.find('\n', start);
            start = nl == std::string_view::npos ? s.size() + 1 : nl + 1;
            ++number;
        }
    };
    for (const kwo_core::SuppressionMarker& m : found) {
        advance(line, line_start, m.line);
        // Catch up when the previous marker's covered line lies behind this marker's line.
        if (covered_line < line) covered_line = line, covered_start = line_start;
        advance(covered_line, covered_start, m.next_line);
        // No non-blank line below: the marker covers its own line alone.
        const std::size_t covers_end =
            covered_start > s.size() ? line_end(s, line_start) : line_end(s, covered_start);
        markers.push_back({m.span.start, m.span.end, line_start, covers_end, m.rules, m.reason});
    }
    return markers;
}

void apply_inline_markers(const std::vector<InlineMarker>& markers, std::vector<AuditFinding>& findings) {
    // Findings come in source order and the markers' ranges only move forward, so one
    // pass over both suffices; a line holding many markers is read up to a bound.
    constexpr std::size_t kMarkersPerLine = 16;
    std::size_t first = 0;
    for (AuditFinding& f : findings) {
        while (first < markers.size() && markers[first].covers_end <= f.offset) ++first;
        // Already suppressed and Critical findings are skipped only after the marker cursor has
        // advanced.
        if (f.suppression || f.severity == Severity::Critical) continue;
        for (std::size_t k = first; k < markers.size() && k < first + kMarkersPerLine; ++k) {
            const InlineMarker& m = markers[k];
            // Markers come in order of their own line, so once one starts after the finding, no
            // later one can cover it.
            if (m.covers_begin > f.offset) break;
            // A marker without a reason suppresses nothing.
            if (m.reason.empty() || f.offset >= m.covers_end) continue;
            if (std::find(m.rules.begin(), m.rules.end(), f.rule->name) == m.rules.end()) continue;
            f.suppression = Suppression{Suppression::Kind::Inline, m.reason};
            break;
        }
    }
}

std::optional<Baseline> parse_baseline(std::string_view text) {
    if (!text.starts_with(kBaselineHeader)) return std::nullopt;
    Baseline baseline;
    // Reading starts after the header line, and lines with fewer than two tabs are skipped. The
    // key reverses the field order: "F\tR\tP" becomes (P, R, F).
    for (std::size_t pos = line_end(text, 0) + 1; pos < text.size();) {
        const std::size_t stop = line_end(text, pos);
        std::string_view line = text.substr(pos, stop - pos);
        if (line.ends_with('\r')) line.remove_suffix(1);
        auto tab1 = line.find('\t');
        auto tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 != std::string_view::npos)
            ++baseline[{std::string(line.substr(tab2 + 1)), std::string(line.substr(tab1 + 1, tab2 - tab1 - 1)),
                        std::string(line.substr(0, tab1))}];
        pos = stop + 1;
    }
    return baseline;
}

// Fields are written in the order parse_baseline reads them back.
std::string baseline_line(std::string_view path, const AuditFinding& f) {
    std::string line = finding_fingerprint(f);
    line += '\t';
    line += f.rule->name;
    line += '\t';
    line += path;
    line += '\n';
    return line;
}

void apply_baseline(Baseline& baseline, std::string_view path, std::vector<AuditFinding>& findings) {
    for (AuditFinding& f : findings) {
        if (f.suppression) continue;
        auto it = baseline.find({std::string(path), std::string(f.rule->name), finding_fingerprint(f)});
        // A count at zero means this entry is used up; later identical findings stay unsuppressed.
        if (it == baseline.end() || it->second == 0) continue;
        --it->second;
        f.suppression = Suppression{Suppression::Kind::Baseline, "accepted in the baseline"};
    }
}

}  // namespace kwo_audit
