/*
 * Reads kwo.toml, or the [tool.kwo] table of pyproject.toml, into a Config, finds the file that
 * governs a checked path, and decides whether a rule is reported for that path. load_config parses
 * the TOML and hands its table to Reader, which checks each key and fills the Config, stopping at
 * the first problem with an error that names the file. config_for walks up from the file's folder
 * and loads the first candidate. rule_enabled then applies select, ignore and the per-file globs,
 * matching them with glob_match against the path relative to the configuration's folder.
 */
#include "config.hpp"

#include <filesystem>
#include <toml++/toml.h>

namespace kwo_check {

namespace fs = std::filesystem;

namespace {

// The values fail-on accepts, compared after lower-casing.
constexpr std::string_view kFailOnValues[] = {"error",  "warning", "info", "critical",
                                              "high",   "medium",  "low",  "never"};

// Fills `config` in place as keys are read. Each method returns false at the first bad value,
// after storing the message through `fail`, so callers can return it directly; load_config then
// discards the partly filled config.
struct Reader {
    const std::string& path;
    Config& config;
    std::string error;

    bool fail(std::string message) {
        error = path + ": " + message;
        return false;
    }

    // Appends to `out` rather than replacing it. Anything but an array of strings is an error,
    // including a list with one non-string item.
    bool strings(const toml::node& node, std::string_view key, std::vector<std::string>& out) {
        const toml::array* array = node.as_array();
        if (!array) return fail("'" + std::string(key) + "' must be a list of strings");
        for (const toml::node& item : *array) {
            const auto* text = item.as_string();
            if (!text) return fail("'" + std::string(key) + "' must be a list of strings");
            out.push_back(text->get());
        }
        return true;
    }

    bool severity_table(const toml::node& node) {
        const toml::table* table = node.as_table();
        if (!table) return fail("'severity' must be a table of rule = \"severity\"");
        for (const auto& [key, value] : *table) {
            const auto* text = value.as_string();
            // A value that is not a string, or that names no known severity, fails before the rule
            // name is checked; an unknown rule id fails as well.
            std::optional<Severity> severity = text ? find_severity(text->get()) : std::nullopt;
            if (!severity) return fail("severity of '" + std::string(key.str()) + "' must be error, warning or info");
            if (!find_rule(key.str())) return fail("unknown rule '" + std::string(key.str()) + "' in 'severity'");
            config.severity.emplace(std::string(key.str()), *severity);
        }
        return true;
    }

    bool per_file_table(const toml::node& node) {
        const toml::table* table = node.as_table();
        if (!table) return fail("'per-file-ignores' must be a table of \"glob\" = [rules]");
        for (const auto& [key, value] : *table) {
            // Each key is a glob pattern. The listed ids are stored as given, and a "*" in the
            // list matches every rule in rule_enabled.
            PerFileIgnore entry{std::string(key.str()), {}};
            if (!strings(value, "per-file-ignores", entry.rules)) return false;
            config.per_file_ignores.push_back(std::move(entry));
        }
        return true;
    }

    bool fail_on(const toml::node& node) {
        const auto* text = node.as_string();
        // A value that is not a string becomes "", which matches no known value and so gives the
        // same error. "Warning" is stored as "warning".
        std::string value = text ? text->get() : std::string();
        for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (std::string_view known : kFailOnValues) {
            if (known == value) {
                config.fail_on = value;
                return true;
            }
        }
        return fail("'fail-on' must be one of error, warning, info, critical, high, medium, low, never");
    }

    bool audit_table(const toml::node& node) {
        const toml::table* table = node.as_table();
        if (!table) return fail("'audit' must be a table");
        for (const auto& [key, value] : *table) {
            if (key.str() == "allow-hosts") {
                if (!strings(value, "allow-hosts", config.allow_hosts)) return false;
            } else if (key.str() == "allow-installers") {
                if (!strings(value, "allow-installers", config.allow_installers)) return false;
            } else {
                return fail("unknown key 'audit." + std::string(key.str()) + "'");
            }
        }
        return true;
    }

    bool entry(std::string_view key, const toml::node& value) {
        if (key == "select") {
            // The list is emptied before filling, so `select = []` counts as present and, in
            // rule_enabled, enables no rule at all.
            config.select.emplace();
            return strings(value, key, *config.select);
        }
        if (key == "ignore") return strings(value, key, config.ignore);
        if (key == "fail-on") return fail_on(value);
        if (key == "severity") return severity_table(value);
        if (key == "per-file-ignores") return per_file_table(value);
        if (key == "audit") return audit_table(value);
        return fail("unknown key '" + std::string(key) + "'");
    }

    bool table(const toml::table& table) {
        for (const auto& [key, value] : table)
            if (!entry(key.str(), value)) return false;
        return true;
    }
};

bool is_pyproject(const fs::path& path) { return path.filename() == "pyproject.toml"; }

// A pyproject.toml counts only when it has a [tool.kwo] table.
bool has_kwo_table(const fs::path& path) {
    toml::parse_result doc = toml::parse_file(path.string());
    if (!doc) return true;  // let load_config report it
    return doc.table()["tool"]["kwo"].as_table() != nullptr;
}

std::string relative_to(const std::string& root, const std::string& file) {
    std::error_code ec;
    // The error code is ignored. The path is made absolute and normalized the same way as
    // config.root, and generic_string gives "/" separators for glob_match. A file outside the root
    // yields a path that starts with "..".
    fs::path absolute = fs::absolute(fs::path(file), ec).lexically_normal();
    return absolute.lexically_relative(fs::path(root)).generic_string();
}

}  // namespace

ConfigResult load_config(const std::string& path) {
    Config config;
    config.path = path;
    std::error_code ec;
    // root is set before parsing, so even the defaults returned for a pyproject.toml without
    // [tool.kwo] carry path and root.
    config.root = fs::absolute(fs::path(path), ec).lexically_normal().parent_path().string();
    Reader reader{path, config, {}};
    toml::parse_result parsed = toml::parse_file(path);
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        const auto& at = e.source().begin;
        // Syntax errors read "path:line:column: description".
        return ConfigResult::err(path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                                 ": " + std::string(e.description()));
    }
    const toml::table* table = &parsed.table();
    // A pyproject.toml without a [tool.kwo] table yields the defaults rather than an error.
    if (is_pyproject(path)) {
        table = parsed.table()["tool"]["kwo"].as_table();
        if (!table) return ConfigResult::ok(std::move(config));
    }
    if (!reader.table(*table)) return ConfigResult::err(std::move(reader.error));
    return ConfigResult::ok(std::move(config));
}

ConfigResult config_for(const std::string& file) {
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(file), ec).lexically_normal().parent_path();
    while (!folder.empty()) {
        // kwo.toml is tried before pyproject.toml, so it wins within one folder. A pyproject.toml
        // without the table is passed over and the walk goes on upward. The first candidate found
        // is returned, even when it fails to load.
        for (std::string_view name : {"kwo.toml", "pyproject.toml"}) {
            fs::path candidate = folder / name;
            if (!fs::is_regular_file(candidate, ec)) continue;
            if (is_pyproject(candidate) && !has_kwo_table(candidate)) continue;
            return load_config(candidate.string());
        }
        fs::path parent = folder.parent_path();
        // At the filesystem root, parent_path returns the same path, which ends the walk.
        if (parent == folder) break;
        folder = parent;
    }
    return ConfigResult::ok(Config{});
}

// Checks in order: a present select list must name `id` or "*", ignore must not name it, and
// per-file ignores apply only when some exist and a file is given. With select ["*"] and ignore
// ["missing-title"], missing-title is off everywhere.
bool rule_enabled(const Config& config, std::string_view id, const std::string& file) {
    auto names = [id](const std::vector<std::string>& ids) {
        for (const std::string& entry : ids)
            if (entry == id || entry == "*") return true;
        return false;
    };
    if (config.select && !names(*config.select)) return false;
    if (names(config.ignore)) return false;
    if (config.per_file_ignores.empty() || file.empty()) return true;
    const std::string relative = relative_to(config.root, file);
    // An entry disables the rule when it lists the rule and its glob matches the relative path.
    for (const PerFileIgnore& entry : config.per_file_ignores)
        if (names(entry.rules) && glob_match(entry.glob, relative)) return false;
    return true;
}

// Walks the path once, keeping for the latest star the pattern position after it and the path
// position where it began. On a mismatch the star takes one more character and matching resumes,
// but a single star never takes a "/". For example, "*.md" against "a/b.md": the star takes "a",
// cannot take "/", and the match fails, whereas "**" would take it.
bool glob_match(std::string_view pattern, std::string_view path) {
    // Iterative matching with one resume point per kind of star.
    std::size_t p = 0, s = 0;
    std::size_t star_p = std::string_view::npos, star_s = 0;
    bool star_crosses = false;
    while (s < path.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // Only two adjacent stars make "**", and star_crosses follows only the most recent
            // star.
            star_crosses = p + 1 < pattern.size() && pattern[p + 1] == '*';
            p += star_crosses ? 2 : 1;
            if (star_crosses && p < pattern.size() && pattern[p] == '/') {
                // "**/" also matches no folder at all.
                if (glob_match(pattern.substr(p + 1), path.substr(s))) return true;
            }
            star_p = p;
            star_s = s;
            continue;
        }
        // "?" matches any one character except "/"; any other pattern character must match
        // exactly.
        if (p < pattern.size() && (pattern[p] == '?' ? path[s] != '/' : pattern[p] == path[s])) {
            ++p;
            ++s;
            continue;
        }
        if (star_p != std::string_view::npos && (star_crosses || path[star_s] != '/')) {
            p = star_p;
            s = ++star_s;
            continue;
        }
        return false;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace kwo_check
