#pragma once
// The Markdown importer.
#include <string_view>

#include "../kwo_core/ast.hpp"
#include "../kwo_core/depth_limits.hpp"

namespace kwo_markdown {

// Never fails on any text; a broken builder-stack invariant throws std::logic_error.
kwo_core::Document import_markdown(std::string_view source);

namespace importer {

kwo_core::Document import(std::string_view source);

// Containers nested deeper than these are flattened into the nearest kept one, so every
// imported document stays within the nesting depth that the JSON IR reader accepts.
inline constexpr int kMaxBlockNesting = kwo_core::limits::kMarkdownBlockNesting;
inline constexpr int kMaxInlineNesting = kwo_core::limits::kMarkdownInlineNesting;

}  // namespace importer

}  // namespace kwo_markdown
