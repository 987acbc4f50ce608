#pragma once
// Reads the JSON arrays that `lint_report_json` and `scan_report_json` write (flat
// objects of strings, booleans and null) back into findings.
#include <string_view>
#include <vector>

#include "cli_findings.hpp"

namespace kwo_cli {

// The failing results of a lint report (`lint` true) or the findings of a scan
// report, in order; their lines are left at 1.
std::vector<Finding> read_report_findings(std::string_view json, bool lint);

}  // namespace kwo_cli
