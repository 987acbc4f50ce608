// lint and scan: reports as text, as the library's JSON, or as SARIF, and the exit
// code that CI acts on.
#include "cli_commands.hpp"
#include "cli_findings.hpp"
#include "cli_sarif.hpp"
#include "kwo_api/api.hpp"
#include "kwo_core/json_out.hpp"

namespace kwo_cli {

namespace {

// Several files: one object whose members are the files' arrays, in the same
// pretty layout (the arrays are indented one level deeper).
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
    if (o.json)
        return with_final_newline(reports.size() == 1 ? reports[0].json : json_by_path(inputs, reports));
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

int run_lint(const Options& options) { return run_analysis(options, Analysis::Lint); }

int run_scan(const Options& options) { return run_analysis(options, Analysis::Scan); }

}  // namespace kwo_cli
