#include "suppression.hpp"

#include <algorithm>

#include "unicode.hpp"

namespace kwo_core {

namespace {

struct LineOrder {
    std::size_t SuppressionMarker::*field;
    bool operator()(const SuppressionMarker& m, std::size_t line) const { return m.*field < line; }
    bool operator()(std::size_t line, const SuppressionMarker& m) const { return line < m.*field; }
};

// The reason runs from the colon to the end of the line, or to the end of an HTML
// comment that holds the marker.
std::string_view reason_text(std::string_view rest) {
    std::size_t end = rest.find("-->");
    return trim(rest.substr(0, end));
}

std::vector<std::string> rule_names(std::string_view list) {
    std::vector<std::string> rules;
    while (true) {
        std::size_t comma = list.find(',');
        std::string_view name = trim(list.substr(0, comma));
        if (!name.empty()) rules.emplace_back(name);
        if (comma == std::string_view::npos) return rules;
        list.remove_prefix(comma + 1);
    }
}

// Reads the marker that starts at `at` on `line` (the line without its line feed,
// `line_start` its offset); false when the brackets do not close.
bool read_marker(std::string_view line, std::size_t line_start, std::size_t at,
                 SuppressionMarker& marker) {
    std::size_t open = at + kSuppressionMarker.size();
    std::size_t close = line.find(']', open);
    if (close == std::string_view::npos) return false;
    marker.rules = rule_names(line.substr(open, close - open));
    std::string_view rest = line.substr(close + 1);
    std::size_t end = close + 1;
    if (!rest.empty() && rest.front() == ':') {
        std::string_view reason = reason_text(rest.substr(1));
        marker.reason = std::string(reason);
        if (!reason.empty()) end = static_cast<std::size_t>(reason.data() + reason.size() - line.data());
    }
    marker.span = {line_start + at, line_start + end};
    return true;
}

}  // namespace

std::vector<SuppressionMarker> find_suppression_markers(std::string_view text) {
    std::vector<SuppressionMarker> markers;
    std::size_t waiting = 0;  // markers still looking for their next non-blank line
    std::size_t number = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t feed = text.find('\n', start);
        std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        std::string_view line = text.substr(start, end - start);
        ++number;
        if (!is_blank(line)) {
            for (; waiting < markers.size(); ++waiting) markers[waiting].next_line = number;
        }
        for (std::size_t at = line.find(kSuppressionMarker); at != std::string_view::npos;
             at = line.find(kSuppressionMarker, at + 1)) {
            SuppressionMarker marker;
            marker.line = number;
            if (read_marker(line, start, at, marker)) markers.push_back(std::move(marker));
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
        if (marker.reason.empty()) return false;
        for (const std::string& name : marker.rules)
            if (name == rule || name == "*") return true;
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
