#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "span.hpp"

namespace kwo_core {

// One error found by the parser.
struct ParseError {
    std::string message;
    Span span;
    bool operator==(const ParseError&) const = default;
};

// The one-line text of an error list: "[ParseError { message: \"...\", span: Span { start: 0, end: 0 } }]".
std::string error_list_text(const std::vector<ParseError>& errors);

// Appends `text` as a debug-quoted string (escapes \" \\ \t \r \n \0, \u{hex} for
// non-printable characters and combining marks).
void append_debug_quoted(std::string& out, std::string_view text);

}  // namespace kwo_core
