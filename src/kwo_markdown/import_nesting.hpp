#pragma once
// Bounds the container nesting that the Markdown parser ever sees. The parser walks every
// open container for each line, so a line opening thousands of block quotes or list items
// would make each following line cost that much; past the cap, markers become literal text.
#include <string>
#include <string_view>

namespace kwo_markdown::importer {

// The most block-quote and list-item markers that open containers on one line.
inline constexpr int kMaxContainerMarkersPerLine = 32;
// The column from which a marker is always text. Every open container takes at least one
// column of a line that opens another inside it, so this also bounds nesting built up over
// many lines by indentation.
inline constexpr int kMaxContainerMarkerColumn = 128;

// Returns `source` itself when no line goes past the cap; otherwise fills `capped` with a
// copy whose excess markers are backslash-escaped, and returns that. Lines are not told
// apart by context, so a code line past either cap gets its backslash too.
std::string_view cap_container_markers(std::string_view source, std::string& capped);

}  // namespace kwo_markdown::importer
