#pragma once
// Lint and scan results of one file, located by line, and the text report.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kwo_core/ast.hpp"
#include "kwo_core/lint.hpp"
#include "kwo_core/scan.hpp"

namespace kwo_cli {

enum class Analysis { Lint, Scan, Audit };

// A lint check's severity or a scan finding's; named only where it is written out.
using FindingSeverity = std::variant<kwo_core::DocLintSeverity, kwo_core::Severity>;

// One failing lint check or one security finding.
struct Finding {
    Finding(std::string rule_id, FindingSeverity level, std::string text,
            std::optional<std::string> id, std::size_t first_line)
        : rule(std::move(rule_id)), severity(level), message(std::move(text)),
          block_id(std::move(id)), line(first_line) {}

    std::string rule;      // the lint check ("DuplicateIds") or the scan rule ("prompt-injection")
    FindingSeverity severity;
    std::string message;
    std::optional<std::string> block_id;
    std::size_t line = 1;  // first line of the top-level block holding it; 1 for the document
    // Audit findings are located exactly (0: not known) and may be suppressed.
    std::size_t column = 0, end_line = 0, end_column = 0;
    std::optional<std::string> suppression_kind;  // "inSource" or "external", as SARIF names them
    std::string suppression_reason;
};

struct FileReport {
    std::string json;               // the library's JSON array, as `lint`/`scan` return it
    std::vector<Finding> findings;  // in the library's order; passed checks left out
};

// Runs lint or scan on a document parsed from `source`; the JSON is filled only when
// `with_json` asks for it.
FileReport analyse(Analysis kind, const kwo_core::Document& doc, std::string_view source,
                   bool with_json);

// "PATH:LINE: severity rule message" lines (PATH:LINE:COLUMN: when the column is
// known), severity in lower case; suppressed findings are left out.
void append_text_report(std::string& out, std::string_view path, const FileReport& report);

// The rank of a scan severity name (Info 0 ... Critical 4), any letter case;
// nothing for an unknown name.
std::optional<int> scan_severity_rank(std::string_view name);

// The library's text form of a severity ("Error", "Critical", ...).
std::string_view severity_name(const FindingSeverity& severity);
// A lint Error fails a run; a scan finding fails it at or above rank `fail_rank`.
bool fails(const FindingSeverity& severity, int fail_rank);
// The SARIF level: lint Error "error", else "warning"; scan High and Critical "error",
// Medium "warning", else "note".
std::string_view sarif_level(const FindingSeverity& severity);

}  // namespace kwo_cli

#include "cli_args.hpp"
#include "cli_files.hpp"

namespace kwo_cli {

// The report of all inputs as text, the library's JSON or SARIF, per the options.
std::string format_reports(const Options& o, Analysis kind, const std::vector<Input>& inputs,
                           const std::vector<FileReport>& reports);
// lint fails on any Error check; scan on an unsuppressed finding at or above --fail-on.
bool check_failed(int fail_rank, const std::vector<FileReport>& reports);
// The rank --fail-on asks for; nothing (the error printed) for a bad value.
std::optional<int> fail_rank_of(const Options& o);
// To standard output or the -o file; false (the error printed) on failure.
bool write_report(const Options& o, const std::string& text);

}  // namespace kwo_cli
