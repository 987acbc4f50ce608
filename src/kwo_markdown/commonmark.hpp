#pragma once
// The "commonmark" output: Markdown that reads back as the same document in any
// CommonMark renderer. Literal text is escaped so that it stays text, unsafe
// addresses are dropped, headings take their level from section depth, list
// children are indented to their marker's width, loose lists stay loose, code
// fences outrun the backticks inside and footnotes become definitions.
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_markdown {

std::string render_commonmark(const kwo_core::Document& doc);

}  // namespace kwo_markdown
