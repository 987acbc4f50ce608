#pragma once
// The HTML importer, with optional chrome stripping.
#include <string_view>

#include "../kwo_core/ast.hpp"
#include "dom.hpp"

namespace kwo_html {

struct HtmlImportResult {
    kwo_core::Document document;
};

HtmlImportResult import_html(std::string_view source, bool strip_chrome);

// The same over a page already parsed from `source`.
HtmlImportResult import_html(const dom::Document& page, std::string_view source, bool strip_chrome);

}  // namespace kwo_html
