#pragma once
// The Markdown importer.
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_markdown {

// Never fails on any text; a broken builder-stack invariant throws std::logic_error.
kwo_core::Document import_markdown(std::string_view source);

namespace importer {

kwo_core::Document import(std::string_view source);

// Containers nested deeper than this are flattened into the nearest kept one, so every
// imported document stays within the nesting depth that the JSON IR reader accepts.
inline constexpr int kMaxBlockNesting = 16;   // block quotes and lists
inline constexpr int kMaxInlineNesting = 16;  // emphasis, strong and links

}  // namespace importer

}  // namespace kwo_markdown
