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

// The inlines as literal text: their Markdown-style text, every mark escaped. For
// content the syntax cannot spell at all; no text is lost.
std::string write_literal(const kwo_core::Inlines& inlines);

// Whether `source` reads back as inlines holding all the text of `inlines` (white
// space aside), whatever their marks.
bool keeps_text(std::string_view source, const kwo_core::Inlines& inlines);

// Whether two inline lists hold the same nodes.
bool same_inlines(const kwo_core::Inlines& a, const kwo_core::Inlines& b);

}  // namespace kwo_writer
