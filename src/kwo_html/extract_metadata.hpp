#pragma once
// A page's own description of itself: title, author, date, summary, language,
// address and site, from meta tags, Open Graph, JSON-LD and the page text.
#include <string>

#include "dom.hpp"

namespace kwo_html::extract {

struct PageMetadata {
    std::string title;      // without the site's name appended to it
    std::string author;
    std::string published;  // as the page writes it
    std::string summary;
    std::string language;
    std::string url;        // the canonical address
    std::string site_name;
};

PageMetadata read_metadata(const dom::Document& page);

// A document title without the site name that pages append to it ("Story |
// Site", "Story - Site"): kept whole when the rest would be too short.
std::string title_without_site(std::string_view title, std::string_view site_name);

}  // namespace kwo_html::extract
