#pragma once
// The HTML renderer: a complete page with the kwo- class vocabulary.
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_html {

std::string render_html(const kwo_core::Document& doc);

}  // namespace kwo_html
