#pragma once
// A unified diff of two texts, for `kwo fmt --diff`.
#include <string>
#include <string_view>

namespace kwo_cli {

// The lines that differ between the common head and the common tail of the two texts
// form one hunk, with up to three lines of context on each side: linear in the size
// of the texts, and a patch that applies. Empty when the texts are equal.
std::string unified_diff(std::string_view path, std::string_view before, std::string_view after);

}  // namespace kwo_cli
