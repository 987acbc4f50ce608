#pragma once
// SARIF 2.1.0 logs of lint and scan results, for code-scanning upload.
#include <string>
#include <string_view>
#include <vector>

#include "cli_findings.hpp"

namespace kwo_cli {

struct ReportedFile {
    std::string_view path;  // as shown in messages; becomes the artifact URI
    const FileReport* report;
};

// One run of the `kwo` driver holding every finding of every file, pretty-printed.
std::string sarif_log(Analysis kind, const std::vector<ReportedFile>& files,
                      std::string_view tool_version);

// The artifact URI of a path: relative paths percent-encoded as they are,
// absolute ones as file:// URIs.
std::string artifact_uri(std::string_view path);

}  // namespace kwo_cli
