// `kwo lsp`: the language server. The protocol side is the vantrel_lsp package
// installed beside the module, run by the interpreter of the same environment, so that
// the server always drives the library this kwo belongs to.
#include <string>
#include <vector>

#include "cli_commands.hpp"
#include "cli_python.hpp"

namespace kwo_cli {

int run_lsp(int argc, char** argv) {
    return exec_python_module("lsp", "vantrel_lsp", std::vector<std::string>(argv + 2, argv + argc));
}

int run_lsp(const Options& options) { return exec_python_module("lsp", "vantrel_lsp", options.inputs); }

}  // namespace kwo_cli
