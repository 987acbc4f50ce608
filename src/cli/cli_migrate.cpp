// migrate-syntax: v1 source rewritten to v2, in place and atomically.
#include <algorithm>

#include "cli_commands.hpp"
#include "kwo_api/api.hpp"

namespace kwo_cli {

namespace {

// The paths of the files that change, one a line; rewrites them unless checking.
int rewrite_in_place(const Options& options, const std::vector<Input>& inputs,
                     const std::vector<Outcome>& outcomes, const std::vector<char>& changed) {
    int status = kExitOk;
    std::string listed;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!changed[i]) continue;  // untouched: not even its time stamp moves
        std::string error;
        // With --check the write is skipped, so changed files are only listed and the run fails.
        // Otherwise each rewritten file is listed and the status stays zero.
        if (options.check || write_file_atomically(inputs[i].path, outcomes[i].text, error,
                                                     std::nullopt, true)) {
            listed += inputs[i].display + "\n";
            if (options.check) status = kExitCheckFailed;
        } else {
            print_error(error);
            status = kExitError;
        }
    }
    return write_stdout(listed) ? status : kExitError;
}

}  // namespace

int run_migrate(const Options& options) {
    auto inputs = gather_inputs(options, is_kwo_file, "*.kwo");
    if (!inputs) return kExitError;
    const bool has_stdin = std::ranges::count(options.inputs, "-") > 0;
    // Unlike fmt, -o counts here even with --check. For example, `kwo migrate-syntax -` streams
    // the result, while `kwo migrate-syntax - a.kwo` is refused unless --check is given.
    const bool to_stream = options.output || (has_stdin && options.inputs.size() == 1);
    if (has_stdin && !to_stream && !options.check) {
        print_error("standard input cannot be rewritten in place; give it alone, or use -o");
        return kExitError;
    }
    // This is a vector of char, not bool, so parallel workers each writing their own index never
    // share a byte.
    std::vector<char> changed(inputs->size(), 0);
    auto migrate = [&](std::size_t i, const Input&, const std::string& source) {
        Outcome outcome{kwo_api::migrate_syntax(source), ""};
        // Recorded per input, because the listing and the rewrite depend on it, not on the
        // outcomes alone.
        changed[i] = outcome.text != source;  // v2 source comes back unchanged
        return outcome;
    };
    auto outcomes = process_inputs(options, *inputs, migrate);
    if (!outcomes) return kExitError;
    // With --check even -o or a lone standard input falls through to listing, so nothing is
    // written.
    if (to_stream && !options.check) {
        if (options.output) return write_outputs(options, *inputs, *outcomes, ".kwo", false);
        return write_stdout((*outcomes)[0].text) ? kExitOk : kExitError;
    }
    return rewrite_in_place(options, *inputs, *outcomes, changed);
}

}  // namespace kwo_cli
