#pragma once
// Security scan of a document.
#include <string>

#include "ast.hpp"

namespace kwo_core {

// The findings as the pretty JSON array that `scan` returns.
std::string scan_report_json(const Document& doc);

}  // namespace kwo_core
