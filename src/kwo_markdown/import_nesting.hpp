#pragma once
// Bounds the container nesting that the Markdown parser ever sees. The parser walks every
// open container for each line, so a line opening thousands of block quotes or list items
// would make each following line cost that much; past the cap, markers become literal text.
#include <string>
#include <string_view>

#include "../kwo_core/depth_limits.hpp"

namespace kwo_markdown::importer {

// The caps on markers per line and on their column (see depth_limits.hpp).
inline constexpr int kMaxContainerMarkersPerLine = kwo_core::limits::kMarkdownMarkersPerLine;
inline constexpr int kMaxContainerMarkerColumn = kwo_core::limits::kMarkdownMarkerColumn;

// Returns `source` itself when no line goes past the cap; otherwise fills `capped` with a
// copy whose excess markers are backslash-escaped, and returns that. Lines are not told
// apart by context, so a code line past either cap gets its backslash too.
std::string_view cap_container_markers(std::string_view source, std::string& capped);

}  // namespace kwo_markdown::importer
