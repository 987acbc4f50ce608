#pragma once
// Addresses written into the HTML page: only schemes on an allow-list get through.
#include <string_view>

namespace kwo_html {

// The address as it may be written into an href, src or poster attribute: the address
// itself when it is relative (a path, a query or a fragment), or when its scheme is
// http, https or mailto, or when it is a data address of a PNG, GIF, JPEG or WebP
// image; empty otherwise, since any other scheme may run script, reach local files or
// start a program registered for it.
std::string_view safe_url(std::string_view url);

}  // namespace kwo_html
