#pragma once
// Configuration of check and audit: `[tool.kwo]` in pyproject.toml, or the top level of
// kwo.toml, found by walking up from each checked file.
//
//     select = ["broken-reference", "empty-section"]   # only these rules (default: all)
//     ignore = ["missing-title"]
//     fail-on = "warning"                              # error, warning, info, critical, high, medium, low, never
//     [severity]                                       # [tool.kwo.severity] in pyproject.toml
//     skill-body-too-long = "warning"
//     [per-file-ignores]
//     "drafts/**" = ["empty-section"]
//     [audit]
//     allow-hosts = ["github.com"]
//     allow-installers = ["uv"]
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/result.hpp"
#include "rules.hpp"

namespace kwo_check {

struct PerFileIgnore {
    std::string glob;  // relative to the folder of the configuration file
    std::vector<std::string> rules;
};

struct Config {
    std::string path;  // the file it was read from; empty for the defaults
    std::string root;  // its folder
    std::optional<std::vector<std::string>> select;
    std::vector<std::string> ignore;
    std::map<std::string, Severity, std::less<>> severity;
    std::vector<PerFileIgnore> per_file_ignores;
    std::optional<std::string> fail_on;  // lower case
    std::vector<std::string> allow_hosts;
    std::vector<std::string> allow_installers;
};

using ConfigResult = kwo_core::Result<Config, std::string>;

// Reads one configuration file; "pyproject.toml" is read from its [tool.kwo] table.
// The error is one line naming the file, with line and column for syntax errors.
ConfigResult load_config(const std::string& path);

// The configuration that governs `file`: the nearest kwo.toml, or pyproject.toml with a
// [tool.kwo] table, in the file's folder or above it. The defaults when there is none.
ConfigResult config_for(const std::string& file);

// Whether the rule `id` is reported for `file` (a path as given) under `config`.
bool rule_enabled(const Config& config, std::string_view id, const std::string& file);

// Glob over "/"-separated paths: "*" and "?" stay inside one segment, "**" crosses them.
bool glob_match(std::string_view pattern, std::string_view path);

}  // namespace kwo_check
