#pragma once
// The argument-binding layer of the module: a table of parameters per function,
// positional and keyword binding with the module's TypeError messages, and
// conversion of str, bool and float arguments.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel_module {

enum class ParamType { Str, Bool, Float };

struct Param {
    const char* name;
    ParamType type;
    bool optional;        // has a default
    bool default_bool;    // default of an optional bool
    double default_float; // default of an optional float
    const char* default_str = "";  // default of an optional str; null: not given
};

inline constexpr std::size_t kMaxParams = 3;

// Converted argument values, in parameter order.
struct Args {
    std::array<std::string_view, kMaxParams> str{};
    std::array<std::uint32_t, kMaxParams> max_char{};  // of each str: 0x7F, 0xFF, 0xFFFF or 0x10FFFF
    std::array<bool, kMaxParams> flag{};
    std::array<double, kMaxParams> number{};
};

struct FunctionSignature {
    const char* name;
    const Param* params;
    std::size_t count;
};

// Binds and converts fastcall arguments. On failure sets a Python exception and
// returns false. The string views borrow the argument objects' UTF-8 buffers.
bool bind_arguments(const FunctionSignature& sig, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, Args& out);

}  // namespace vantrel_module
