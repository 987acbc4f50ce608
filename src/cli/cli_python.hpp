#pragma once
// Commands whose work is done by a Python package installed beside the module
// (`kwo preview`, `kwo lsp`): they start the interpreter of the same environment on it,
// so the package always drives the library this kwo belongs to.
#include <string>
#include <string_view>
#include <vector>

namespace kwo_cli {

// KWO_PYTHON, else the interpreter of the environment kwo is installed in (the same
// bin folder), else python3 from PATH.
std::string python_interpreter();

// Replaces the process with `python -m module args...`; returns the exit code only
// when that fails (the error printed, prefixed with `command`).
int exec_python_module(std::string_view command, std::string_view module, const std::vector<std::string>& args);

}  // namespace kwo_cli
