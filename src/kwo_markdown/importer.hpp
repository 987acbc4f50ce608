#pragma once
// The Markdown importer.
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_markdown {

kwo_core::Document import_markdown(std::string_view source);

}  // namespace kwo_markdown
