#pragma once
// What every `kwo` command shares: exit codes, messages on standard error, the
// parallel read-and-process step, and the library calls that start from source.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_args.hpp"
#include "cli_files.hpp"
#include "kwo_core/ast.hpp"
#include "kwo_core/error.hpp"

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

// Parses KWO source; on failure sets `error` to the library's "Parse error: ..." text.
std::optional<kwo_core::Document> parse_source(std::string_view source, std::string& error);
// "LINE:COL: error: MESSAGE" of a failed parse; the caller puts the path in front.
std::string positioned_parse_error(std::string_view source, const std::vector<kwo_core::ParseError>& errors);
// The first top-level @skill block, or nothing with `error` "No @skill block found".
const kwo_core::Block* take_skill_block(const kwo_core::Document& doc, std::string& error);

// Adds a line feed unless the text already ends with one.
std::string with_final_newline(std::string text);

}  // namespace kwo_cli
