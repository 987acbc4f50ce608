#pragma once
// The themed page: the same blocks as the plain page, labelled and styled, in a
// self-contained document with its own style sheet, a table of contents for long
// documents and a Content-Security-Policy that lets no script run.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/ast.hpp"

namespace kwo_html {

// One section in the table of contents: its heading level, anchor and plain title.
struct TocEntry {
    std::uint8_t level;
    std::string id;
    std::string title;
};

// The body blocks as the themed page writes them; every section is listed in `toc`.
std::string render_themed_body(const kwo_core::Document& doc, std::vector<TocEntry>& toc);

// The style sheet embedded in the themed page.
std::string_view theme_css();

// The Content-Security-Policy of a page whose only style is `css` and whose only
// script, if any, has the given nonce.
std::string page_policy(std::string_view css, std::string_view script_nonce = {});

// The library's entry point for the format "html-standalone".
std::string render_html_standalone(const kwo_core::Document& doc);

}  // namespace kwo_html
