#pragma once
// Lint and scan results of one file, located by line, and the text report.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kwo_core/ast.hpp"

namespace kwo_cli {

enum class Analysis { Lint, Scan };

// One failing lint check or one security finding.
struct Finding {
    std::string rule;      // the lint check ("DuplicateIds") or the scan rule ("prompt-injection")
    std::string severity;  // the library's text form ("Error", "Critical", ...)
    std::string message;
    std::optional<std::string> block_id;
    std::size_t line = 1;  // first line of the top-level block holding it; 1 for the document
};

struct FileReport {
    std::string json;               // the library's JSON array, as `lint`/`scan` return it
    std::vector<Finding> findings;  // in the library's order; passed checks left out
};

// Runs lint or scan on a document parsed from `source`; the JSON is filled only when
// `with_json` asks for it.
FileReport analyse(Analysis kind, const kwo_core::Document& doc, std::string_view source,
                   bool with_json);

// "PATH:LINE: severity rule message" lines, severity in lower case.
void append_text_report(std::string& out, std::string_view path, const FileReport& report);

// The rank of a scan severity name (Info 0 ... Critical 4), any letter case;
// nothing for an unknown name.
std::optional<int> scan_severity_rank(std::string_view name);

}  // namespace kwo_cli
