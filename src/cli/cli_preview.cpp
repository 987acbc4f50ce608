// `kwo preview`: the server side is the vantrel_preview package installed beside the
// module; this command starts the interpreter of the same environment on it, so that
// the pages are rendered by the library this kwo belongs to.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_commands.hpp"

namespace kwo_cli {

namespace {

namespace fs = std::filesystem;

// KWO_PYTHON, else the interpreter of the environment kwo is installed in (the same
// bin folder), else python3 from PATH.
std::string python_interpreter() {
    if (const char* chosen = std::getenv("KWO_PYTHON"); chosen && *chosen) return chosen;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const char* name : {"python3", "python"}) {
            fs::path candidate = self.parent_path() / name;
            if (fs::exists(candidate, ec)) return candidate.string();
        }
    }
    return "python3";
}

}  // namespace

int run_preview(const Options& options) {
    if (options.inputs.size() != 1) {
        print_error("preview needs one PATH (a file or a folder)");
        return kExitError;
    }
    std::string python = python_interpreter();
    std::vector<std::string> words{python, "-m", "vantrel_preview", options.inputs[0]};
    if (!options.port.empty()) words.insert(words.end(), {"--port", options.port});
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    args.push_back(nullptr);
    execvp(python.c_str(), args.data());
    print_error("preview: cannot start " + python + ": " + std::strerror(errno));
    return kExitError;
}

}  // namespace kwo_cli
