#pragma once
// Bounds the width of the tables that the Markdown parser ever sees. Its table extension
// spends time with the square of the cells on a row, for every row of a table, so a
// table 10,000 columns wide costs seconds per row. Past the cap, the rows of a table
// keep their first cells and the rest of each row becomes the text of its last cell
// (its pipes escaped); the delimiter row keeps as many cells as the header.
#include <string>
#include <string_view>

#include "../kwo_core/depth_limits.hpp"

namespace kwo_markdown::importer {

inline constexpr std::size_t kMaxTableColumns = kwo_core::limits::kMarkdownTableColumns;

// Returns `source` itself when no table row goes past the cap; otherwise fills `capped`
// with the text so rewritten and returns that. A table's lines are taken to run from the
// line above its delimiter row to the next blank line.
std::string_view cap_table_columns(std::string_view source, std::string& capped);

}  // namespace kwo_markdown::importer
