#pragma once
// Plain text of inlines, in the Plain and Markdown styles.
#include <string>

#include "ast.hpp"

namespace kwo_core {

enum class TextStyle { Plain, Markdown };

void append_inlines_text(std::string& out, const Inlines& inlines, TextStyle style);

}  // namespace kwo_core
