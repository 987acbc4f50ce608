#pragma once
// The one error type of the library's operations: what went wrong, as a kind an
// adapter may act on, and the exact message shown to users.
#include <string>
#include <string_view>

#include "kwo_core/result.hpp"

namespace kwo_api {

enum class ErrorKind {
    Parse,          // "Parse error: [...]"
    NoSkill,        // "No @skill block found"
    InvalidJson,    // "Invalid JSON IR: ..."
    UnknownFormat,  // "Unknown format: NAME"
    Key,            // a key or signature that cannot be used
    Signature,      // a signature file that cannot be used (kwo sign and verify)
    Config,         // "Invalid configuration: FILE: ..."
};

struct Error {
    ErrorKind kind;
    std::string message;
};

template <class T>
using Result = kwo_core::Result<T, Error>;

Error unknown_format(std::string_view name);

}  // namespace kwo_api
