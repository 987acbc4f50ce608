// fmt: KWO source rewritten in the writer's canonical layout, in place and atomically.
#include <algorithm>

#include "cli_commands.hpp"
#include "cli_diff.hpp"
#include "kwo_api/api.hpp"

namespace kwo_cli {

namespace {

// Rewrites (or with --check lists, with --diff shows) the files whose layout changes.
int report_changes(const Options& options, const std::vector<Input>& inputs, const std::vector<std::string>& sources,
                   const std::vector<Outcome>& outcomes) {
    int status = kExitOk;
    std::string listed;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& formatted = outcomes[i].text;
        // Files whose layout is already canonical are left unwritten, and they are neither listed
        // nor counted against --check or --diff.
        if (formatted == sources[i]) continue;  // untouched: not even its time stamp moves
        std::string error;
        // With --diff the changes are shown rather than written, and any change fails the run as
        // --check does; --diff wins when both are given.
        if (options.diff) {
            listed += unified_diff(inputs[i].display, sources[i], formatted);
            status = kExitCheckFailed;
        } else if (options.check) {
            listed += inputs[i].display + "\n";
            status = kExitCheckFailed;
        } else if (write_file_atomically(inputs[i].path, formatted, error, std::nullopt, true)) {
            listed += inputs[i].display + "\n";
        } else {
            print_error(error);
            status = kExitError;
        }
    }
    // The listing is printed once at the end; if standard output cannot take it, the run fails
    // whatever the per-file status was.
    return write_stdout(listed) ? status : kExitError;
}

}  // namespace

int run_fmt(const Options& options) {
    auto inputs = gather_inputs(options, is_kwo_file, "*.kwo");
    if (!inputs) return kExitError;
    const bool has_stdin = std::ranges::count(options.inputs, "-") > 0;
    const bool reports = options.check || options.diff;
    // Output streams only when reporting is off and either -o is given or standard input is the
    // sole input. For example, `kwo fmt -` prints the result, while `kwo fmt - a.kwo` is refused
    // below.
    const bool to_stream = !reports && (options.output || (has_stdin && options.inputs.size() == 1));
    if (has_stdin && !to_stream && !reports) {
        print_error("standard input cannot be rewritten in place; give it alone, or use -o");
        return kExitError;
    }
    std::vector<std::string> sources(inputs->size());
    auto format = [&](std::size_t i, const Input&, const std::string& source) -> Outcome {
        auto formatted = kwo_api::format_source(source);
        if (!formatted.is_ok()) return {"", std::move(formatted.error().message)};
        sources[i] = source;  // each worker fills its own slot
        return {std::move(formatted.value()), ""};
    };
    auto outcomes = process_inputs(options, *inputs, format);
    if (!outcomes) return kExitError;
    if (to_stream) {
        if (options.output) return write_outputs(options, *inputs, *outcomes, ".kwo", false);
        return write_stdout((*outcomes)[0].text) ? kExitOk : kExitError;
    }
    return report_changes(options, *inputs, sources, *outcomes);
}

}  // namespace kwo_cli
