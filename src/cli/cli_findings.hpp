#pragma once
// Lint and scan results of one file, located by line, and the text report.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kwo_check/config.hpp"
#include "kwo_check/rules.hpp"
#include "kwo_core/ast.hpp"
#include "kwo_core/lint.hpp"
#include "kwo_core/scan.hpp"

namespace kwo_cli {

// Lint and Scan are the ten checks and the pattern scan as the library defines them
// (--basic); Audit is the security audit (`kwo scan`); Check is `check`: every rule,
// with line and column (`kwo lint`).
enum class Analysis { Lint, Scan, Audit, Check };

// A lint check's severity, a scan finding's or a check finding's; named only where it
// is written out.
using FindingSeverity = std::variant<kwo_core::DocLintSeverity, kwo_core::Severity, kwo_check::Severity>;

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
    // The exact region, for analyses that know it (check, audit); 0 when they do not.
    std::size_t column = 0, end_line = 0, end_column = 0;
    // Audit findings may be suppressed.
    std::optional<std::string> suppression_kind;  // "inSource" or "external", as SARIF names them
    std::string suppression_reason;
};

struct FileReport {
    std::string json;               // the library's JSON array, as `lint`/`scan` return it
    std::vector<Finding> findings;  // in the library's order; passed checks left out
    std::string fail_on;            // check: the configuration's fail-on; empty for the default
};

// Runs lint or scan on a document parsed from `source`; the JSON is filled only when
// `with_json` asks for it.
FileReport analyse(Analysis kind, const kwo_core::Document& doc, std::string_view source,
                   bool with_json);

// "PATH:LINE: severity rule message" lines (PATH:LINE:COLUMN: when the column is
// known), severity in lower case; suppressed findings are left out.
void append_text_report(std::string& out, std::string_view path, const FileReport& report);

// `check` of one file: the input format from the file name (SKILL.md, .md, .html,
// .json, else KWO source), the configuration found above the file. A bad
// configuration or an undecodable JSON IR is an error naming the file.
// The configuration governing the file at `path` (kwo.toml or [tool.kwo] above it),
// read once per folder.
kwo_check::ConfigResult config_for_file(std::string_view path);

std::optional<FileReport> check_file(std::string_view path, std::string_view source, bool with_json,
                                     std::string& error);

// "PATH:LINE:COL: severity[rule] message" lines, in colour when asked.
void append_check_report(std::string& out, std::string_view path, const FileReport& report, bool color);
// "Found N problems (E errors, W warnings) in F files." or "No problems in F files."
std::string check_summary(const std::vector<FileReport>& reports, bool color);

// The severity on the scale shared by check and audit: info and low 1, warning and
// medium 2, error and high 3, critical 4; "never" 5. Any letter case.
std::optional<int> shared_severity_rank(std::string_view name);
int shared_rank(const FindingSeverity& severity);

// The rank of a scan severity name (Info 0 ... Critical 4), any letter case;
// nothing for an unknown name.
std::optional<int> scan_severity_rank(std::string_view name);
// A configuration's fail-on on the scan scale: the scan names as above, error as
// high, warning as medium, never (or none) above every finding.
std::optional<int> scan_rank_of_level(std::string_view name);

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
