/*
 * Turns library analyses into Finding records with 1-based lines and formats them as reports.
 * analyse runs lint or scan on a parsed Document and takes lines from block spans. check_file runs
 * kwo_check on the raw text, with a configuration cached per folder, and takes lines and columns
 * from each span. Findings carry one of three severity types. severity_name, fails, sarif_level
 * and shared_rank map each of them to names, a pass-or-fail test, SARIF levels and a common 1-to-5
 * scale.
 */
#include "cli_findings.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <cctype>
#include <cstdint>

#include "kwo_check/check.hpp"
#include "kwo_check/config.hpp"
#include "kwo_core/lint.hpp"
#include "kwo_core/scan.hpp"

namespace kwo_cli {

namespace {

// 1-based line numbers of byte offsets, from the line starts of the source.
class LineIndex {
public:
    // Records the offset of every '\n' in the source.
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
        // Only checks that did not pass become findings.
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
    // The cast to unsigned char keeps bytes above 0x7F valid arguments for tolower.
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
        // Findings with a suppression kind are left out of the text report.
        if (f.suppression_kind) continue;
        out.append(path);
        out += ':' + std::to_string(f.line);
        // A column of 0 is omitted, giving lines such as "a.kwo:12: error RULE message".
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
    // Ranks 0 (info) to 4 (critical), matched without regard to case.
    static constexpr std::string_view kRanks[] = {"info", "low", "medium", "high", "critical"};
    const std::string key = lower(name);
    for (int i = 0; i < 5; ++i)
        if (kRanks[i] == key) return i;
    return std::nullopt;
}

std::optional<int> scan_rank_of_level(std::string_view name) {
    static constexpr std::pair<std::string_view, int> kCheckNames[] = {
        {"warning", 2}, {"error", 3}, {"never", 5}, {"none", 5}};
    if (auto rank = scan_severity_rank(name)) return rank;
    const std::string key = lower(name);
    for (const auto& [word, rank] : kCheckNames)
        if (word == key) return rank;
    return std::nullopt;
}

std::string_view severity_name(const FindingSeverity& severity) {
    if (auto* lint = std::get_if<kwo_core::DocLintSeverity>(&severity))
        return kwo_core::doc_lint_severity_name(*lint);
    if (auto* check = std::get_if<kwo_check::Severity>(&severity)) return kwo_check::severity_name(*check);
    return kwo_core::severity_name(std::get<kwo_core::Severity>(severity));
}

bool fails(const FindingSeverity& severity, int fail_rank) {
    // Lint and check severities fail only at Error, whatever fail_rank is. Only scan severities
    // are compared against fail_rank.
    if (auto* lint = std::get_if<kwo_core::DocLintSeverity>(&severity))
        return *lint == kwo_core::DocLintSeverity::Error;
    if (auto* check = std::get_if<kwo_check::Severity>(&severity)) return *check == kwo_check::Severity::Error;
    return static_cast<int>(std::get<kwo_core::Severity>(severity)) >= fail_rank;
}

std::string_view sarif_level(const FindingSeverity& severity) {
    using kwo_core::Severity;
    if (auto* lint = std::get_if<kwo_core::DocLintSeverity>(&severity))
        return *lint == kwo_core::DocLintSeverity::Error ? "error" : "warning";
    if (auto* check = std::get_if<kwo_check::Severity>(&severity)) {
        return *check == kwo_check::Severity::Error ? "error" : *check == kwo_check::Severity::Warning ? "warning"
                                                                                                       : "note";
    }
    Severity scan = std::get<Severity>(severity);
    // High or above maps to "error", Medium to "warning", and anything lower to "note".
    return scan >= Severity::High ? "error" : scan == Severity::Medium ? "warning" : "note";
}

namespace {

kwo_check::InputFormat format_of_file(std::string_view path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string ext = lower(std::filesystem::path(path).extension().string());
    // The exact name SKILL.md is tested first, so it is not taken as plain Markdown. Extensions
    // are compared in lower case, and any other extension is read as Kwo.
    if (name == "SKILL.md") return kwo_check::InputFormat::SkillMd;
    if (ext == ".md" || ext == ".markdown") return kwo_check::InputFormat::Markdown;
    if (ext == ".html" || ext == ".htm") return kwo_check::InputFormat::Html;
    if (ext == ".json") return kwo_check::InputFormat::JsonIr;
    return kwo_check::InputFormat::Kwo;
}


constexpr std::string_view kReset = "\x1b[0m";

std::string_view severity_colour(const FindingSeverity& severity) {
    int rank = shared_rank(severity);
    // Rank 3 or more is bold red, rank 2 bold yellow, and anything lower bold cyan.
    return rank >= 3 ? "\x1b[1;31m" : rank == 2 ? "\x1b[1;33m" : "\x1b[1;36m";
}

void append_one_line(std::string& out, std::string_view message) {
    // A message quotes document text; keep the report one finding a line.
    for (char c : message) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
}

}  // namespace

// Files of one folder share their configuration: read it once per folder.
kwo_check::ConfigResult config_for_file(std::string_view path) {
    // The mutex guards only the map. config_for runs unlocked, so two threads may read the same
    // folder at once. emplace then keeps the first result, and both return copies of that one.
    static std::mutex mutex;
    static std::map<std::string, kwo_check::ConfigResult> by_folder;
    std::error_code ec;
    std::string folder = std::filesystem::absolute(std::filesystem::path(path), ec).parent_path().string();
    {
        std::lock_guard lock(mutex);
        if (auto found = by_folder.find(folder); found != by_folder.end()) return found->second;
    }
    kwo_check::ConfigResult config = kwo_check::config_for(std::string(path));
    std::lock_guard lock(mutex);
    return by_folder.emplace(folder, std::move(config)).first->second;
}

std::optional<FileReport> check_file(std::string_view path, std::string_view source, bool with_json,
                                     std::string& error) {
    const bool stdin_input = path == "-";
    kwo_check::CheckOptions options;
    // Standard input looks up configuration as if it were a file in the current folder.
    kwo_check::ConfigResult config = config_for_file(stdin_input ? "./-" : path);
    if (!config.is_ok()) {
        error = config.error();
        return std::nullopt;
    }
    options.config = &config.value();
    options.file = stdin_input ? std::string() : std::string(path);
    // Standard input is always checked as Kwo, since it has no file name to judge from.
    auto found = kwo_check::check_text(source, stdin_input ? kwo_check::InputFormat::Kwo : format_of_file(path), options);
    if (!found.is_ok()) {
        error = found.error();
        return std::nullopt;
    }
    FileReport report;
    // fail_on is empty when the configuration sets none.
    report.fail_on = config.value().fail_on.value_or("");
    const kwo_check::LineMap lines(source);
    for (const kwo_check::Finding& f : found.value()) {
        kwo_check::Position p = lines.position(f.span);
        // Check findings have no block id. Line and column come from the LineMap of the same
        // source.
        Finding finding{std::string(kwo_check::rule_info(f.rule).id), f.severity, f.message, std::nullopt, p.line};
        finding.column = p.column;
        finding.end_line = p.end_line;
        finding.end_column = p.end_column;
        report.findings.push_back(std::move(finding));
    }
    if (with_json) report.json = kwo_check::findings_json(source, found.value());
    return report;
}

void append_check_report(std::string& out, std::string_view path, const FileReport& report, bool color) {
    for (const Finding& f : report.findings) {
        if (color) out += "\x1b[1m";
        out.append(path);
        // Unlike the text report, the column is always printed, even when it is 0.
        out += ':' + std::to_string(f.line) + ':' + std::to_string(f.column) + ':';
        if (color) out.append(kReset);
        out += ' ';
        if (color) out.append(severity_colour(f.severity));
        out += lower(severity_name(f.severity));
        if (color) out.append(kReset);
        out += '[' + f.rule + "] ";
        append_one_line(out, f.message);
        out += '\n';
    }
}

std::string check_summary(const std::vector<FileReport>& reports, bool color) {
    std::size_t errors = 0, warnings = 0, others = 0;
    for (const FileReport& r : reports) {
        for (const Finding& f : r.findings) {
            // Counts rank 3 or more as errors and rank 2 as warnings. One error and two warnings
            // in one file give "Found 3 problems (1 error, 2 warnings) in 1 file.".
            int rank = shared_rank(f.severity);
            (rank >= 3 ? errors : rank == 2 ? warnings : others) += 1;
        }
    }
    const std::size_t total = errors + warnings + others;
    auto count = [](std::size_t n, std::string_view one) {
        return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
    };
    std::string files = count(reports.size(), "file");
    if (total == 0) return "No problems in " + files + ".\n";
    std::string line = "Found " + count(total, "problem") + " (" + count(errors, "error") + ", " +
                       count(warnings, "warning") + (others ? ", " + std::to_string(others) + " other" : "") +
                       ") in " + files + ".";
    return color ? "\x1b[1m" + line + std::string(kReset) + "\n" : line + "\n";
}

std::optional<int> shared_severity_rank(std::string_view name) {
    // Merges both vocabularies into one scale: info and low are 1, warning and medium 2, error and
    // high 3, critical 4, never and none 5.
    static constexpr std::pair<std::string_view, int> kRanks[] = {
        {"info", 1}, {"low", 1},  {"warning", 2},  {"medium", 2},
        {"error", 3}, {"high", 3}, {"critical", 4}, {"never", 5}, {"none", 5}};
    const std::string key = lower(name);
    for (const auto& [word, rank] : kRanks)
        if (word == key) return rank;
    return std::nullopt;
}

int shared_rank(const FindingSeverity& severity) {
    // A severity name not in the table counts as rank 1.
    return shared_severity_rank(severity_name(severity)).value_or(1);
}

}  // namespace kwo_cli
