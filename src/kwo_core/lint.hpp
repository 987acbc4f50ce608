#pragma once
// Structural lint of a document.
#include <string>

#include "ast.hpp"

namespace kwo_core {

// The lint results as the pretty JSON array that `lint` returns.
std::string lint_report_json(const Document& doc);

}  // namespace kwo_core
