/*
 * Finds a Python interpreter and replaces the running process with it on a module.
 * python_interpreter tries KWO_PYTHON, then python3 or python in the folder of the executable read
 * from /proc/self/exe, then a bare python3. exec_python_module builds a null-terminated argument
 * vector from that choice and returns only when execvp fails.
 */
#include "cli_python.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli_run.hpp"

namespace kwo_cli {

namespace fs = std::filesystem;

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

int exec_python_module(std::string_view command, std::string_view module, const std::vector<std::string>& args) {
    std::string python = python_interpreter();
    std::vector<std::string> words{python, "-m", std::string(module)};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // execvp searches PATH for a name without a slash, such as the fallback python3.
    execvp(python.c_str(), argv.data());
    print_error(std::string(command) + ": cannot start " + python + ": " + std::strerror(errno));
    return kExitError;
}

}  // namespace kwo_cli
