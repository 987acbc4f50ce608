#pragma once
// Chrome stripping: where a page's main content is, and which children of the
// body are page chrome (navigation, headers, footers, side panels).
#include <optional>

#include "dom.hpp"

namespace kwo_html {

struct ContentRoot {
    enum Outcome { Content, BodyOnly, Neither } outcome = Neither;
    std::optional<dom::Element> element;  // the content element, or the body
};

// The first article, else the first main, else the first element with role
// "main"; failing those the body, when there is one.
ContentRoot find_content_root(const dom::Document& page);

bool is_chrome_element(const dom::Element& element);

}  // namespace kwo_html
