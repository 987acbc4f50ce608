#pragma once
// The `kwo` commands. Each returns the process exit code.
#include <optional>
#include <string_view>
#include <vector>

#include "cli_args.hpp"
#include "cli_run.hpp"

namespace kwo_cli {

// One output per input.
int run_parse(const Options& options);
int run_compile(const Options& options);
int run_render(const Options& options);
int run_infer(const Options& options);
int run_hash(const Options& options);
int run_sign(const Options& options);
int run_export_skill_md(const Options& options);
int run_import(const Options& options);
int run_extract(const Options& options);
// One report for all inputs.
int run_lint(const Options& options);
int run_scan(const Options& options);   // scan --basic
int run_audit(const Options& options);  // scan
int run_scan_command(const Options& options);  // the audit, or with --basic the basic scan
int run_lsp(const Options& options);         // for the table; main hands over before parsing
int run_lsp(int argc, char** argv);          // execs the language server
int run_completion(const Options& options);
int run_keygen(const Options& options);
int run_verify(const Options& options);
int run_migrate(const Options& options);
int run_preview(const Options& options);
int run_fmt(const Options& options);

// Writes one output per input: to standard output, to the -o file, or for several
// inputs into the -o directory as NAME + `extension`. Line outputs (a hash, a
// signature) name their input when there are several.
int write_outputs(const Options& options, const std::vector<Input>& inputs,
                  const std::vector<Outcome>& outcomes, std::string_view extension,
                  bool line_output);

}  // namespace kwo_cli
