#pragma once
// Escaping of document text for the HTML page.
#include <string>
#include <string_view>

#include "emit_out.hpp"

namespace kwo_html {

// Appends `text` with "&", "<", ">" and the double quote written as entities; every
// other byte, the apostrophe included, is copied as it is.
void append_escaped_html(std::string& out, std::string_view text);
void append_escaped_html(HtmlOut& out, std::string_view text);

}  // namespace kwo_html
