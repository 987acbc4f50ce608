#include "suppress.hpp"

#include <algorithm>

#include "kwo_core/unicode.hpp"

namespace kwo_audit {

namespace {

std::size_t line_end(std::string_view s, std::size_t pos) {
    std::size_t nl = s.find('\n', pos);
    return nl == std::string_view::npos ? s.size() : nl;
}

// The end of the next non-blank line after the one ending at `end`.
std::size_t next_content_line_end(std::string_view s, std::size_t end) {
    std::size_t pos = end;
    for (int lines = 0; pos < s.size() && lines < 1000; ++lines) {
        const std::size_t start = pos + 1;
        const std::size_t stop = line_end(s, start);
        if (!kwo_core::is_blank(s.substr(start, stop - start))) return stop;
        pos = stop;
    }
    return end;
}

std::vector<std::string> split_rules(std::string_view list) {
    std::vector<std::string> rules;
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view r = kwo_core::trim(list.substr(0, comma));
        if (!r.empty()) rules.emplace_back(r);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return rules;
}

}  // namespace

std::vector<InlineMarker> find_inline_markers(std::string_view s) {
    std::vector<InlineMarker> markers;
    for (std::size_t at = s.find(kInlineMarker); at != std::string_view::npos;
         at = s.find(kInlineMarker, at + kInlineMarker.size())) {
        const std::size_t stop = line_end(s, at);
        std::string_view rest = s.substr(at + kInlineMarker.size(), stop - at - kInlineMarker.size());
        for (std::string_view closer : {"-->", "*/"})
            if (auto c = rest.find(closer); c != std::string_view::npos) rest = rest.substr(0, c);
        std::string_view list = rest, reason;
        if (auto dash = rest.find(" -- "); dash != std::string_view::npos) {
            list = rest.substr(0, dash);
            reason = kwo_core::trim(rest.substr(dash + 4));
        }
        std::size_t line_start = s.rfind('\n', at);
        line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
        markers.push_back({at, at + kInlineMarker.size() + rest.size(), line_start,
                           next_content_line_end(s, stop), split_rules(list), std::string(reason)});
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
        if (f.suppression || f.severity == Severity::Critical) continue;
        for (std::size_t k = first; k < markers.size() && k < first + kMarkersPerLine; ++k) {
            const InlineMarker& m = markers[k];
            if (m.covers_begin > f.offset) break;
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
        if (it == baseline.end() || it->second == 0) continue;
        --it->second;
        f.suppression = Suppression{Suppression::Kind::Baseline, "accepted in the baseline"};
    }
}

}  // namespace kwo_audit
