#pragma once
// The head line of a directive: «@name[attributes]: text».
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_parser {

struct DirectiveLine {
    std::string_view name;
    kwo_core::Attrs attrs;
    std::string_view text;
};

// `line` begins with "@". The name runs to the first space, ":", "[" or other white
// space; it may be empty.
std::string_view read_directive_name(std::string_view line);

// `line` begins with "@". An attribute list needs a "[" right after the name and a
// "]" later on the line; the text is what follows, less one leading ":", trimmed.
DirectiveLine read_directive_line(std::string_view line);

}  // namespace kwo_parser
