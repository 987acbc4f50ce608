#pragma once
// Choosing the main content of a page: candidate scoring over the page array,
// the best candidate and the siblings that belong to it, then the clean-up of
// what was chosen.
#include <string>
#include <string_view>
#include <vector>

#include "extract_tree.hpp"

namespace kwo_html::extract {

// The chosen subtrees, in document order.
struct Selection {
    std::vector<std::uint32_t> roots;
};

// Scores paragraphs into their ancestors and picks the article: the best
// candidate, raised to an ancestor when the runners-up share it, with the
// siblings that score close to it or read as prose.
Selection select_content(PageTree& tree, const Rules& rules);

// Drops, inside the chosen subtrees, what is not the story: link lists, boxes
// of images or controls, share widgets, bylines and the heading that repeats
// the title. Returns the characters left.
std::uint32_t clean_selection(PageTree& tree, const Selection& selection, const Rules& rules,
                              std::string_view title);

// The chosen subtrees as plain HTML for the importer: chrome and dropped parts
// left out, every container's loose text and inline runs wrapped in paragraphs
// (two line breaks in a row end one), lazy images given their real source,
// only the attributes the importer reads. Nesting past a fixed depth is
// written as its text.
std::string write_selection_html(const PageTree& tree, const Selection& selection);

}  // namespace kwo_html::extract
