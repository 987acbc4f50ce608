#pragma once
// The HTML renderer: a complete page with the kwo- class vocabulary.
//
// The block and inline trees are walked with explicit stacks on the heap, never by
// recursion, so a tree of any depth renders completely and exactly on a small thread
// stack; the stacks grow with the depth of the tree, nothing else.
#include <cstdint>
#include <string>
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_html {

// The library's entry point: the page for `doc`.
std::string render_html(const kwo_core::Document& doc);

// The page frame with every top-level block at heading level 2.
std::string emit_html(const kwo_core::Document& doc);
// Appends one block and its descendants; `level` is the heading level of a section.
void emit_block(std::string& output, const kwo_core::Block& block, std::uint8_t level);
// Appends a list of inlines.
void emit_inlines(std::string& output, const kwo_core::Inlines& inlines);
// The text with "&", "<", ">" and the double quote replaced by entities.
std::string escape_html(std::string_view text);

}  // namespace kwo_html
