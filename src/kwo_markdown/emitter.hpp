#pragma once
// The Markdown renderer.
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_markdown {

std::string render_markdown(const kwo_core::Document& doc);

}  // namespace kwo_markdown
