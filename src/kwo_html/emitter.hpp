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

}  // namespace kwo_html
