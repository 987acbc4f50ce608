#pragma once
// Lint and scan results of one file, located by line, and the text report.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kwo_core/ast.hpp"

namespace kwo_cli {

// Lint and Scan are the ten checks and the pattern scan as the library defines them
// (--basic); Check is `check`: every rule, with line and column.
enum class Analysis { Lint, Scan, Check };

// One failing lint check or one security finding.
struct Finding {
    std::string rule;      // the lint check ("DuplicateIds") or the scan rule ("prompt-injection")
    std::string severity;  // the library's text form ("Error", "Critical", ...)
    std::string message;
    std::optional<std::string> block_id;
    std::size_t line = 1;  // first line of the top-level block holding it; 1 for the document
    // The exact region, for analyses that know it; 0 when they do not.
    std::size_t column = 0, end_line = 0, end_column = 0;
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

// "PATH:LINE: severity rule message" lines, severity in lower case.
void append_text_report(std::string& out, std::string_view path, const FileReport& report);

// `check` of one file: the input format from the file name (SKILL.md, .md, .html,
// .json, else KWO source), the configuration found above the file. A bad
// configuration or an undecodable JSON IR is an error naming the file.
std::optional<FileReport> check_file(std::string_view path, std::string_view source, bool with_json,
                                     std::string& error);

// "PATH:LINE:COL: severity[rule] message" lines, in colour when asked.
void append_check_report(std::string& out, std::string_view path, const FileReport& report, bool color);
// "Found N problems (E errors, W warnings) in F files." or "No problems in F files."
std::string check_summary(const std::vector<FileReport>& reports, bool color);

// The severity on the scale shared by check and audit: info and low 1, warning and
// medium 2, error and high 3, critical 4; "never" 5. Any letter case.
std::optional<int> shared_severity_rank(std::string_view name);

// The rank of a scan severity name (Info 0 ... Critical 4), any letter case;
// nothing for an unknown name.
std::optional<int> scan_severity_rank(std::string_view name);

}  // namespace kwo_cli
