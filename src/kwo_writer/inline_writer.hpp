#pragma once
// Inline content as KWO source: every character of text that would read as a mark is
// escaped, so that the inline parser gives back the same nodes.
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_writer {

// The source of `inlines` for one inline text (a paragraph, a title, a cell, a body).
// Line feeds in text and breaks come out as line feeds; the block writers decide what
// a line feed becomes where the syntax has no room for one.
std::string write_inlines(const kwo_core::Inlines& inlines);

// Whether two inline lists hold the same nodes.
bool same_inlines(const kwo_core::Inlines& a, const kwo_core::Inlines& b);

}  // namespace kwo_writer
