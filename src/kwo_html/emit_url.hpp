#pragma once
// Addresses written into the HTML page: script-bearing schemes are dropped.
#include <string_view>

namespace kwo_html {

// The address as it may be written into an href, src or poster attribute: the address
// itself, or empty when its scheme could run script or reach local files.
std::string_view safe_url(std::string_view url);

}  // namespace kwo_html
