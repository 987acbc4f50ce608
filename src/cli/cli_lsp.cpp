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

}  // namespace

int run_lsp(int argc, char** argv) {
    std::string python = python_interpreter();
    std::vector<char*> args{python.data(), const_cast<char*>("-m"), const_cast<char*>("vantrel_lsp")};
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp(python.c_str(), args.data());
    print_error("lsp: cannot start " + python + ": " + std::strerror(errno));
    return kExitError;
}

}  // namespace kwo_cli
