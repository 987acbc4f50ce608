#include "cli_findings.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "kwo_core/lint.hpp"
#include "kwo_core/scan.hpp"

namespace kwo_cli {

namespace {

// 1-based line numbers of byte offsets, from the line starts of the source.
class LineIndex {
public:
    explicit LineIndex(std::string_view source) {
        for (std::size_t i = 0; i < source.size(); ++i)
            if (source[i] == '\n') newlines_.push_back(i);
    }
    std::size_t line_of(std::uint64_t offset) const {
        return 1 + static_cast<std::size_t>(
                       std::lower_bound(newlines_.begin(), newlines_.end(), offset) -
                       newlines_.begin());
    }

private:
    std::vector<std::size_t> newlines_;
};

// The first line of top-level block `index`; line 1 stands for the whole document.
std::size_t block_line(const kwo_core::Document& doc, const LineIndex& lines,
                       std::optional<std::size_t> index) {
    if (!index || *index >= doc.blocks.size()) return 1;
    return lines.line_of(doc.blocks[*index].span.start);
}

std::vector<Finding> lint_findings(const kwo_core::Document& doc, const LineIndex& lines) {
    std::vector<Finding> findings;
    for (const kwo_core::LocatedLintResult& located : kwo_core::lint_document_located(doc)) {
        const kwo_core::DocLintResult& r = located.result;
        if (r.passed) continue;
        findings.push_back({std::string(kwo_core::doc_lint_check_name(r.check)),
                            r.severity, r.message,
                            r.block_id, block_line(doc, lines, located.block_index)});
    }
    return findings;
}

std::vector<Finding> scan_findings(const kwo_core::Document& doc, const LineIndex& lines) {
    std::vector<Finding> findings;
    for (const kwo_core::LocatedFinding& located : kwo_core::scan_document_located(doc)) {
        const kwo_core::SecurityFinding& f = located.finding;
        findings.push_back({f.rule, f.severity, f.message,
                            f.block_id, block_line(doc, lines, located.block_index)});
    }
    return findings;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

FileReport analyse(Analysis kind, const kwo_core::Document& doc, std::string_view source,
                   bool with_json) {
    const LineIndex lines(source);
    FileReport report;
    if (kind == Analysis::Lint) {
        report.findings = lint_findings(doc, lines);
        if (with_json) report.json = kwo_core::lint_report_json(doc);
    } else {
        report.findings = scan_findings(doc, lines);
        if (with_json) report.json = kwo_core::scan_report_json(doc);
    }
    return report;
}

void append_text_report(std::string& out, std::string_view path, const FileReport& report) {
    for (const Finding& f : report.findings) {
        if (f.suppression_kind) continue;
        out.append(path);
        out += ':' + std::to_string(f.line);
        if (f.column) out += ':' + std::to_string(f.column);
        out += ": " + lower(severity_name(f.severity)) + ' ' + f.rule + ' ';
        // A message quotes document text; keep the report one finding a line.
        for (char c : f.message) {
            if (c == '\n') out += "\\n";
            else if (c == '\r') out += "\\r";
            else out += c;
        }
        out += '\n';
    }
}

std::optional<int> scan_severity_rank(std::string_view name) {
    static constexpr std::string_view kRanks[] = {"info", "low", "medium", "high", "critical"};
    const std::string key = lower(name);
    for (int i = 0; i < 5; ++i)
        if (kRanks[i] == key) return i;
    return std::nullopt;
}

std::string_view severity_name(const FindingSeverity& severity) {
    if (auto* lint = std::get_if<kwo_core::DocLintSeverity>(&severity))
        return kwo_core::doc_lint_severity_name(*lint);
    return kwo_core::severity_name(std::get<kwo_core::Severity>(severity));
}

bool fails(const FindingSeverity& severity, int fail_rank) {
    if (auto* lint = std::get_if<kwo_core::DocLintSeverity>(&severity))
        return *lint == kwo_core::DocLintSeverity::Error;
    return static_cast<int>(std::get<kwo_core::Severity>(severity)) >= fail_rank;
}

std::string_view sarif_level(const FindingSeverity& severity) {
    using kwo_core::Severity;
    if (auto* lint = std::get_if<kwo_core::DocLintSeverity>(&severity))
        return *lint == kwo_core::DocLintSeverity::Error ? "error" : "warning";
    Severity scan = std::get<Severity>(severity);
    return scan >= Severity::High ? "error" : scan == Severity::Medium ? "warning" : "note";
}

}  // namespace kwo_cli
