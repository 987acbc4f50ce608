/*
 * Finds kwo-audit-allow markers in one pass over the lines and answers whether a finding is
 * silenced. find_suppression_markers parses each marker through read_marker and rule_names, and
 * fills in next_line once a later non-blank line appears. is_suppressed relies on that output
 * order and binary-searches it by line and by next_line.
 */
#include "suppression.hpp"

#include <algorithm>

#include "unicode.hpp"

namespace kwo_core {

namespace {

// Comparator for equal_range that compares a marker's line or next_line, chosen by the member
// pointer, with a plain line number in either argument order.
struct LineOrder {
    std::size_t SuppressionMarker::*field;
    bool operator()(const SuppressionMarker& m, std::size_t line) const { return m.*field < line; }
    bool operator()(std::size_t line, const SuppressionMarker& m) const { return line < m.*field; }
};

std::vector<std::string> rule_names(std::string_view list) {
    std::vector<std::string> rules;
    while (true) {
        std::size_t comma = list.find(',');
        // Splits on commas and trims, so " a, ,b " gives a and b. A list with no names gives no
        // rules, which makes the marker unusable.
        std::string_view name = trim(list.substr(0, comma));
        if (!name.empty()) rules.emplace_back(name);
        if (comma == std::string_view::npos) return rules;
        list.remove_prefix(comma + 1);
    }
}

// Reads the marker at `at` on `line` (without its line feed; `line_start` its offset):
// the rule list, then " -- " and the reason, up to the line end or a comment closer.
SuppressionMarker read_marker(std::string_view line, std::size_t line_start, std::size_t at) {
    std::string_view rest = line.substr(at + kSuppressionMarker.size());
    for (std::string_view closer : {"-->", "*/"})
        if (std::size_t c = rest.find(closer); c != std::string_view::npos) rest = rest.substr(0, c);
    SuppressionMarker marker;
    std::string_view list = rest;
    // The separator needs a space on each side. In "x -- ok" the list is x and the reason is ok,
    // while "x--ok" is one rule named x--ok with no reason.
    if (std::size_t dash = rest.find(" -- "); dash != std::string_view::npos) {
        list = rest.substr(0, dash);
        marker.reason = std::string(trim(rest.substr(dash + 4)));
    }
    marker.rules = rule_names(list);
    // The span ends at the last non-space byte before any closer, so trailing blanks and "-->" are
    // left out.
    std::size_t end = at + kSuppressionMarker.size() + trim_end(rest).size();
    marker.span = {line_start + at, line_start + end};
    return marker;
}

}  // namespace

std::vector<SuppressionMarker> find_suppression_markers(std::string_view text) {
    std::vector<SuppressionMarker> markers;
    std::size_t waiting = 0;  // markers still looking for their next non-blank line
    std::size_t number = 0;
    // Using <= also visits the empty line after a final line feed, and an empty text counts as one
    // line.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t feed = text.find('\n', start);
        std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        std::string_view line = text.substr(start, end - start);
        ++number;
        if (!is_blank(line)) {
            // This runs before the current line's own markers are added, so a marker's next_line
            // is always after its own line.
            for (; waiting < markers.size(); ++waiting) markers[waiting].next_line = number;
        }
        for (std::size_t at = line.find(kSuppressionMarker); at != std::string_view::npos;
             at = line.find(kSuppressionMarker, at + kSuppressionMarker.size())) {
            SuppressionMarker marker = read_marker(line, start, at);
            marker.line = number;
            markers.push_back(std::move(marker));
        }
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    for (; waiting < markers.size(); ++waiting) markers[waiting].next_line = number + 1;
    return markers;
}

bool is_suppressed(const std::vector<SuppressionMarker>& markers, std::string_view rule,
                   std::size_t line) {
    auto silences = [&](const SuppressionMarker& marker) {
        if (!marker.usable()) return false;
        for (const std::string& name : marker.rules)
            if (name == rule) return true;
        return false;
    };
    // Markers come in line order, and so do their next lines: both are ranges.
    auto own = std::equal_range(markers.begin(), markers.end(), line,
                                LineOrder{&SuppressionMarker::line});
    auto above = std::equal_range(markers.begin(), markers.end(), line,
                                  LineOrder{&SuppressionMarker::next_line});
    return std::any_of(own.first, own.second, silences) ||
           std::any_of(above.first, above.second, silences);
}

}  // namespace kwo_core
