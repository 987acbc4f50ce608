// scan (the audit): every input in its own format, findings with exact positions,
// baselines read and written.
#include <cctype>


#include "cli_commands.hpp"
#include "cli_findings.hpp"
#include "kwo_api/formats.hpp"
#include "kwo_audit/audit.hpp"
#include "kwo_audit/suppress.hpp"
#include "kwo_check/config.hpp"

namespace kwo_cli {

namespace {

// Text after the last '/', or the whole path when there is none.
std::string_view file_name(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// KWO files and every kind `import` reads.
bool is_audited_file(std::string_view name) {
    return name.ends_with(".kwo") || kwo_api::import_format_of_file(name) != nullptr;
}

// --from when given; otherwise the file name tells (standard input is KWO).
kwo_audit::InputFormat format_of(const Options& o, const Input& input) {
    using F = kwo_audit::InputFormat;
    // store_value has already checked this name for scan, so value_or(Kwo) only guards the type.
    if (o.audit_from) return kwo_audit::input_format(*o.audit_from).value_or(F::Kwo);
    const std::string_view name = file_name(input.path);
    // Standard input is read as KWO whenever --from is absent.
    if (input.path == "-" || name.ends_with(".kwo")) return F::Kwo;
    if (name.ends_with(".json")) return F::Json;
    const kwo_api::ImportFormat* kind = kwo_api::import_format_of_file(name);
    if (kind && kind->kind == kwo_api::ImportKind::SkillMd) return F::SkillMd;
    if (kind && kind->kind == kwo_api::ImportKind::Html) return F::Html;
    // Any name not matched above falls to Markdown.
    return F::Markdown;
}

std::string lower_case(std::string text) {
    // Casts to unsigned char first, because passing a negative char to tolower is undefined
    // behavior.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes options by value, so each file adds its configuration's lists to its own copy and the
// command line's lists stay unchanged for other files. Hosts are lowercased, as run_audit does for
// command-line hosts; installers are kept as written.
kwo_audit::AuditOptions with_config(kwo_audit::AuditOptions options, const kwo_check::Config& config) {
    for (const std::string& host : config.allow_hosts) options.allowed_hosts.push_back(lower_case(host));
    for (const std::string& installer : config.allow_installers) options.allowed_installers.push_back(installer);
    return options;
}

Finding cli_finding(const kwo_audit::AuditFinding& a) {
    Finding f{std::string(a.rule->name), FindingSeverity(a.severity), a.message,
              std::nullopt, a.line};
    f.column = a.column;
    f.end_line = a.end_line;
    f.end_column = a.end_column;
    if (a.suppression) {
        // Maps an inline marker to SARIF's "inSource" kind and any other suppression, such as one
        // from the baseline, to "external".
        f.suppression_kind = a.suppression->kind == kwo_audit::Suppression::Kind::Inline ? "inSource" : "external";
        f.suppression_reason = a.suppression->reason;
    }
    return f;
}

std::optional<kwo_audit::Baseline> read_baseline(const Options& o) {
    // Without --baseline, the result is an empty Baseline rather than nullopt, because nullopt
    // here means an error has already been printed.
    if (!o.baseline) return kwo_audit::Baseline{};
    std::string error;
    auto text = read_small_file(*o.baseline, error);
    if (!text) {
        print_error(error);
        return std::nullopt;
    }
    auto baseline = kwo_audit::parse_baseline(*text);
    // The parsed result is returned either way; nullopt makes run_audit exit with an error.
    if (!baseline) print_error(*o.baseline + ": not a baseline file (no '" +
                               std::string(kwo_audit::kBaselineHeader) + "' line)");
    return baseline;
}

bool write_baseline(const Options& o, const std::string& text) {
    std::string error;
    if (write_file_atomically(*o.write_baseline, text, error)) return true;
    print_error(error);
    return false;
}

// The command line's --fail-on, else each file's configuration, else High: an
// unsuppressed finding at or above it fails the run.
bool audit_failed(const Options& o, int command_line_rank, const std::vector<FileReport>& reports) {
    for (const FileReport& r : reports) {
        int rank = command_line_rank;
        // A file's configured level applies only when --fail-on was not given. A configured level
        // that does not parse keeps the command-line rank.
        if (!o.fail_on_given && !r.fail_on.empty()) rank = scan_rank_of_level(r.fail_on).value_or(rank);
        for (const Finding& f : r.findings)
            if (!f.suppression_kind && fails(f.severity, rank)) return true;
    }
    return false;
}

}  // namespace

int run_audit(const Options& options) {
    // The fail level, baseline and input list are all checked before any file is audited, so bad
    // options stop the run early.
    const auto fail_rank = fail_rank_of(options);
    if (!fail_rank) return kExitError;
    auto baseline = read_baseline(options);
    if (!baseline) return kExitError;
    auto inputs = gather_inputs(options, is_audited_file, "*.kwo, *.md or *.html");
    if (!inputs) return kExitError;
    kwo_audit::AuditOptions audit_options;
    for (const std::string& host : options.allow_hosts) audit_options.allowed_hosts.push_back(lower_case(host));
    audit_options.allowed_installers = options.allow_installers;
    // Both vectors are sized up front, so each worker writes only its own index and nothing grows
    // while inputs are processed.
    std::vector<std::vector<kwo_audit::AuditFinding>> results(inputs->size());
    std::vector<FileReport> reports(inputs->size());
    auto audit_one = [&](std::size_t i, const Input& input, const std::string& source) {
        // The allow-lists of the file's configuration add to those of the command line.
        kwo_check::ConfigResult config = config_for_file(input.path == "-" ? "./-" : input.path);
        if (!config.is_ok()) return Outcome{"", config.error()};
        reports[i].fail_on = config.value().fail_on.value_or("");  // each worker fills its own slot
        results[i] = kwo_audit::audit_source(source, format_of(options, input),
                                             with_config(audit_options, config.value()));
        return Outcome{};
    };
    if (!process_inputs(options, *inputs, audit_one)) return kExitError;
    std::string baseline_text(kwo_audit::kBaselineHeader);
    baseline_text += '\n';
    for (std::size_t i = 0; i < inputs->size(); ++i) {
        const std::string& path = (*inputs)[i].display;
        // Applied before findings are collected, so baselined findings carry a suppression. They
        // are left out of the new baseline text and cannot fail the run.
        kwo_audit::apply_baseline(*baseline, path, results[i]);
        for (const kwo_audit::AuditFinding& a : results[i]) {
            // Only findings with no suppression, neither inline nor from the baseline, go into the
            // new baseline.
            if (!a.suppression) baseline_text += kwo_audit::baseline_line(path, a);
            reports[i].findings.push_back(cli_finding(a));
        }
        if (options.json) reports[i].json = kwo_audit::audit_report_json(results[i]);
    }
    // The baseline is written before the report; a failure to write it stops the run with an
    // error.
    if (options.write_baseline && !write_baseline(options, baseline_text)) return kExitError;
    if (!write_report(options, format_reports(options, Analysis::Audit, *inputs, reports))) return kExitError;
    // Exit 1 only when an unsuppressed finding reaches the fail level; otherwise 0.
    return audit_failed(options, *fail_rank, reports) ? kExitCheckFailed : kExitOk;
}

// --basic selects the basic scan; otherwise the full audit runs.
int run_scan_command(const Options& options) {
    return options.basic ? run_scan(options) : run_audit(options);
}

}  // namespace kwo_cli
