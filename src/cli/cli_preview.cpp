// `kwo preview`: the server side is the vantrel_preview package installed beside the
// module, run by the interpreter of the same environment, so that the pages are
// rendered by the library this kwo belongs to.
#include <string>
#include <vector>

#include "cli_commands.hpp"
#include "cli_python.hpp"

namespace kwo_cli {

int run_preview(const Options& options) {
    if (options.inputs.size() != 1) {
        print_error("preview needs one PATH (a file or a folder)");
        return kExitError;
    }
    std::vector<std::string> args{options.inputs[0]};
    if (!options.port.empty()) args.insert(args.end(), {"--port", options.port});
    return exec_python_module("preview", "vantrel_preview", args);
}

}  // namespace kwo_cli
