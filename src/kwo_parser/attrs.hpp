#pragma once
// Attribute lists: the text between the brackets of «@name[intro, key=value]».
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_parser {

// Never fails: unusable segments are dropped.
kwo_core::Attrs parse_attrs(std::string_view text);

}  // namespace kwo_parser
