#include "cli_run.hpp"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>

#include "cli_batch.hpp"
#include "kwo_check/check.hpp"
#include "kwo_check/config.hpp"
#include "kwo_parser/parse.hpp"

namespace kwo_cli {

namespace {

// Runs one input; a failure inside the library never escapes a worker thread.
Outcome run_guarded(const Work& work, std::size_t index, const Input& input) {
    try {
        std::string error;
        auto source = read_text_file(input, error);
        if (!source) return {"", error};
        Outcome outcome = work(index, input, *source);
        if (outcome.error.empty()) return outcome;
        // A parse error names its line and column, joined to the path as compilers do.
        if (outcome.error.starts_with("Parse error: "))
            outcome.error = input.display + ":" + positioned_parse_error(*source);
        else if (!outcome.error_names_file)
            outcome.error = input.display + ": " + outcome.error;
        return outcome;
    } catch (const std::bad_alloc&) {
        return {"", input.display + ": out of memory"};
    } catch (const std::exception& e) {
        return {"", input.display + ": internal failure: " + e.what()};
    }
}

}  // namespace

void print_error(std::string_view message) {
    std::string line = "kwo: " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool write_stdout(std::string_view text) { return write_all(STDOUT_FILENO, text); }

std::optional<std::vector<Outcome>> process_inputs(const Options& options,
                                                   const std::vector<Input>& inputs,
                                                   const Work& work) {
    std::vector<Outcome> outcomes(inputs.size());
    run_parallel(inputs.size(), options.jobs, "kwo " + std::string(options.command->name),
                 [&](std::size_t i) { outcomes[i] = run_guarded(work, i, inputs[i]); });
    bool failed = false;
    for (const Outcome& o : outcomes) {
        if (o.error.empty()) continue;
        print_error(o.error);
        failed = true;
    }
    if (failed) return std::nullopt;
    return outcomes;
}

std::optional<std::vector<Input>> gather_inputs(const Options& options, const FileFilter& pick,
                                                std::string_view walked_kind) {
    // --exclude leaves files out, --include adds more, both by their path below the
    // walked folder.
    auto matches = [](const std::vector<std::string>& globs, std::string_view path) {
        for (const std::string& glob : globs)
            if (kwo_check::glob_match(glob, path)) return true;
        return false;
    };
    FileFilter walk = [&](std::string_view path) {
        if (matches(options.exclude, path)) return false;
        return pick(path) || matches(options.include, path);
    };
    std::vector<std::string> errors;
    auto inputs = collect_inputs(options.inputs, walk, walked_kind, errors);
    for (const std::string& e : errors) print_error(e);
    if (!errors.empty()) return std::nullopt;
    return inputs;
}

bool is_kwo_file(std::string_view name) { return name.ends_with(".kwo"); }

// The parse error of `source` at the line and column of the legacy @end line that
// caused it: "LINE:COL: error: MESSAGE"; the caller puts the path in front.
std::string positioned_parse_error(std::string_view source) {
    auto parsed = kwo_parser::parse(source);
    const std::uint64_t at = kwo_parser::first_legacy_end(source).value_or(0);
    auto [line, column] = kwo_check::LineMap(source).at(at);
    std::string message = parsed.is_ok() || parsed.error().empty() ? "does not parse" : parsed.error().front().message;
    return std::to_string(line) + ":" + std::to_string(column) + ": error: " + message;
}

std::string with_final_newline(std::string text) {
    if (!text.ends_with('\n')) text += '\n';
    return text;
}

}  // namespace kwo_cli
