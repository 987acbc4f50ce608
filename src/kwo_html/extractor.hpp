#pragma once
// Main-content extraction: the story of a web page as a document, with the
// page's metadata (title, author, date, summary, language, address, site).
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_html {

kwo_core::Document extract_main_content(std::string_view html);

}  // namespace kwo_html
