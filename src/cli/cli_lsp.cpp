// `kwo lsp`: the language server. The protocol side is the vantrel_lsp package
// installed beside the module; this command starts the interpreter of the same
// environment on it, so that the server always drives the library this kwo belongs to.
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

int exec_server(const std::vector<std::string>& extra) {
    std::string python = python_interpreter();
    std::vector<std::string> words{python, "-m", "vantrel_lsp"};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    args.push_back(nullptr);
    execvp(python.c_str(), args.data());
    print_error("lsp: cannot start " + python + ": " + std::strerror(errno));
    return kExitError;
}

}  // namespace

int run_lsp(int argc, char** argv) { return exec_server(std::vector<std::string>(argv + 2, argv + argc)); }

int run_lsp(const Options& options) { return exec_server(options.inputs); }

}  // namespace kwo_cli
