// lint and scan: reports as text, as the library's JSON, or as SARIF, and the exit
// code that CI acts on. lint runs check unless --basic asks for the ten checks alone.
#include <unistd.h>

#include <cstdlib>

#include "cli_commands.hpp"
#include "kwo_check/check.hpp"
#include "cli_findings.hpp"
#include "cli_sarif.hpp"
#include "kwo_api/api.hpp"
#include "kwo_core/json_out.hpp"

namespace kwo_cli {

namespace {

// One object whose members are the files' arrays, in the same pretty layout (the
// arrays are indented one level deeper), for one file as for several.
std::string json_by_path(const std::vector<Input>& inputs, const std::vector<FileReport>& reports) {
    std::string out = "{";
    for (std::size_t i = 0; i < reports.size(); ++i) {
        out += i ? ",\n  " : "\n  ";
        kwo_core::append_json_string(out, inputs[i].display);
        out += ": ";
        for (char c : reports[i].json) {
            out += c;
            if (c == '\n') out += "  ";  // strings hold no raw line feeds
        }
    }
    out += reports.empty() ? "}" : "\n}";
    return out;
}

}  // namespace

std::string format_reports(const Options& o, Analysis kind, const std::vector<Input>& inputs,
                           const std::vector<FileReport>& reports) {
    if (o.json) return with_final_newline(json_by_path(inputs, reports));
    if (o.sarif) {
        std::vector<ReportedFile> files;
        for (std::size_t i = 0; i < reports.size(); ++i)
            files.push_back({inputs[i].display, &reports[i]});
        return with_final_newline(sarif_log(kind, files, kVersion));
    }
    std::string text;
    for (std::size_t i = 0; i < reports.size(); ++i)
        append_text_report(text, inputs[i].display, reports[i]);
    return text;
}

// lint fails on any Error check; scan on an unsuppressed finding at or above --fail-on.
bool check_failed(int fail_rank, const std::vector<FileReport>& reports) {
    for (const FileReport& r : reports)
        for (const Finding& f : r.findings) {
            if (f.suppression_kind) continue;
            if (fails(f.severity, fail_rank)) return true;
        }
    return false;
}

namespace {

constexpr int kNeverFail = 5;

}  // namespace

std::optional<int> fail_rank_of(const Options& o) {
    if (o.fail_on == "none" || o.fail_on == "None") return kNeverFail;
    auto rank = scan_severity_rank(o.fail_on);
    if (!rank || *rank == 0) {
        print_error("--fail-on takes low, medium, high, critical or none, not '" + o.fail_on + "'");
        return std::nullopt;
    }
    return rank;
}

bool write_report(const Options& o, const std::string& text) {
    if (!o.output) return write_stdout(text);
    std::string error;
    if (write_file_atomically(*o.output, text, error)) return true;
    print_error(error);
    return false;
}

namespace {
// ---- lint: check ----------------------------------------------------------------------

bool is_checked_file(std::string_view path) {
    std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    return name.ends_with(".kwo") || name == "SKILL.md";
}

// Colour on a terminal unless NO_COLOR says otherwise; never into a file unless asked.
bool use_color(const Options& o) {
    if (o.color == "always") return true;
    if (o.color == "never" || o.output) return false;
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color && *no_color) return false;
    return ::isatty(STDOUT_FILENO);
}

// One finding a line: {"path": ..., "rule": ..., ...}, in the order of the report.
std::string jsonl_report(const std::vector<Input>& inputs, const std::vector<FileReport>& reports) {
    std::string out;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        for (const Finding& f : reports[i].findings) {
            kwo_core::JsonOut json = kwo_core::JsonOut::compact(out);
            json.begin_object();
            json.key("path");
            json.string(inputs[i].display);
            json.key("rule");
            json.string(f.rule);
            json.key("severity");
            json.string(severity_name(f.severity));
            json.key("message");
            json.string(f.message);
            kwo_check::write_position(json, {f.line, f.column, f.end_line, f.end_column});
            json.end_object();
            out += '\n';
        }
    }
    return out;
}

std::string check_report(const Options& o, const std::vector<Input>& inputs, const std::vector<FileReport>& reports) {
    if (o.json || o.sarif) return format_reports(o, Analysis::Check, inputs, reports);
    if (o.jsonl) return jsonl_report(inputs, reports);
    const bool color = use_color(o);
    std::string text;
    for (std::size_t i = 0; i < reports.size(); ++i) append_check_report(text, inputs[i].display, reports[i], color);
    if (!o.quiet) text += check_summary(reports, color);
    return text;
}

// The command line's --fail-on, else each file's configuration, else error.
bool check_failed(const Options& o, const std::vector<FileReport>& reports) {
    for (const FileReport& r : reports) {
        const std::string& level = o.fail_on_given ? o.fail_on : r.fail_on.empty() ? std::string("error") : r.fail_on;
        const int threshold = shared_severity_rank(level).value_or(3);
        for (const Finding& f : r.findings)
            if (shared_rank(f.severity) >= threshold) return true;
    }
    return false;
}

int run_check(const Options& options) {
    if (options.fail_on_given && !shared_severity_rank(options.fail_on)) {
        print_error("--fail-on takes error, warning, info (or critical, high, medium, low) or never, not '" +
                    options.fail_on + "'");
        return kExitError;
    }
    auto inputs = gather_inputs(options, is_checked_file, "*.kwo or SKILL.md");
    if (!inputs) return kExitError;
    std::vector<FileReport> reports(inputs->size());
    auto check_one = [&](std::size_t i, const Input& input, const std::string& source) {
        std::string error;
        auto report = check_file(input.path, source, options.json, error);
        if (!report) return Outcome{"", error};
        reports[i] = std::move(*report);  // each worker fills its own slot
        return Outcome{};
    };
    // Errors name the file themselves (a configuration error names its own file too).
    auto outcomes = process_inputs(options, *inputs, check_one);
    if (!outcomes) return kExitError;
    if (!write_report(options, check_report(options, *inputs, reports))) return kExitError;
    return check_failed(options, reports) ? kExitCheckFailed : kExitOk;
}

int run_analysis(const Options& options, Analysis kind) {
    const auto fail_rank = kind == Analysis::Scan ? fail_rank_of(options) : std::optional(0);
    if (!fail_rank) return kExitError;
    auto inputs = gather_inputs(options, is_kwo_file, "*.kwo");
    if (!inputs) return kExitError;
    std::vector<FileReport> reports(inputs->size());
    auto analyse_one = [&](std::size_t i, const Input& input, const std::string& source) {
        auto doc = kwo_api::read_named(file_name_of(input.path), source);
        if (!doc.is_ok()) return Outcome{"", std::move(doc.error().message)};
        // each worker fills its own slot
        reports[i] = analyse(kind, doc.value(), source, options.json);
        return Outcome{};
    };
    auto outcomes = process_inputs(options, *inputs, analyse_one);
    if (!outcomes) return kExitError;
    if (!write_report(options, format_reports(options, kind, *inputs, reports))) return kExitError;
    return check_failed(*fail_rank, reports) ? kExitCheckFailed : kExitOk;
}

}  // namespace

int run_lint(const Options& options) {
    return options.basic ? run_analysis(options, Analysis::Lint) : run_check(options);
}

int run_scan(const Options& options) { return run_analysis(options, Analysis::Scan); }

}  // namespace kwo_cli
