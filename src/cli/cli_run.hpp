#pragma once
// What every `kwo` command shares: exit codes, messages on standard error, the
// parallel read-and-process step.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_args.hpp"
#include "cli_files.hpp"

namespace kwo_cli {

inline constexpr std::string_view kVersion = VANTREL_VERSION;  // from pyproject.toml

enum ExitCode : int { kExitOk = 0, kExitCheckFailed = 1, kExitError = 2 };

// "kwo: MESSAGE" on standard error.
void print_error(std::string_view message);
bool write_stdout(std::string_view text);

// The result of one input: its output text, or an error naming the input.
struct Outcome {
    std::string text;
    std::string error;
    bool error_names_file = false;  // the error already starts with the file it is about
};

// Runs on a worker thread for input number `index`.
using Work = std::function<Outcome(std::size_t index, const Input& input, const std::string& source)>;

// Reads each input (a UTF-8 check included) and runs `work` on it, in parallel.
// Every error is printed in input order; then the result is empty, so that a
// command writes all of its results or none.
std::optional<std::vector<Outcome>> process_inputs(const Options& options,
                                                   const std::vector<Input>& inputs,
                                                   const Work& work);

// Collects the inputs of the command line; prints the errors and gives nothing
// when a path is bad.
std::optional<std::vector<Input>> gather_inputs(const Options& options, const FileFilter& pick,
                                                std::string_view walked_kind);

bool is_kwo_file(std::string_view name);

// "LINE:COL: error: MESSAGE" of source that does not parse; the caller puts the
// path in front.
std::string positioned_parse_error(std::string_view source);

// Adds a line feed unless the text already ends with one.
std::string with_final_newline(std::string text);

}  // namespace kwo_cli
