#pragma once
// What the main-content extractor knows about elements before it reads any
// text: the role of each tag, what class and id names hint at, and whether an
// element is hidden from readers.
#include <cstdint>
#include <string>
#include <string_view>

#include "dom.hpp"

namespace kwo_html::extract {

// ASCII letters lower-cased; every other byte as it is. Tag and attribute names,
// class and id names and meta keys compare this way.
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline void append_ascii_lower(std::string& out, std::string_view text) {
    for (char c : text) out += ascii_lower(c);
}
inline std::string ascii_lowered(std::string_view text) {
    std::string out;
    append_ascii_lower(out, text);
    return out;
}

// The part a tag plays in the extractor.
enum class TagRole : std::uint8_t {
    Phrasing,   // inline content: text runs through it
    Container,  // block container whose loose inline runs become paragraphs
    Block,      // block content kept as it is (lists, tables, code, quotes, media)
    Paragraph,  // a paragraph-like block whose text is scored
    Heading,    // h1 to h6
    Dropped,    // never content: scripts, styles, forms, controls, frames, embeds
    Chrome,     // page chrome: navigation, menus
    Other,      // anything else (unknown tags decide by their content)
};

TagRole tag_role(dom::Tag tag);

// The score a candidate starts from, by tag: divisions up, list parts and
// headings down.
int tag_base_score(dom::Tag tag);

// What an element's class and id names say.
struct NameHints {
    int weight = 0;           // +25 for content names, -25 for boilerplate names, summed
    bool unlikely = false;    // names of comments, sidebars, footers ... and none of content
    bool widget = false;      // share, social, cookie and newsletter widgets
    bool byline = false;      // author and byline names
};

NameHints name_hints(const dom::Element& element);

// Hidden by the hidden attribute, aria-hidden="true", or an inline style of
// display:none or visibility:hidden.
bool is_hidden(const dom::Element& element);

// The address an image shows: its src, or for a lazy-loading page the real
// address kept in a data attribute or srcset while src holds a placeholder.
std::string_view image_source(const dom::Element& img);
// No address at all, or a tiny inline placeholder a script was to replace.
bool is_placeholder(std::string_view src);

// An ARIA role of page chrome or dialogs (menu, navigation, complementary, alert, dialog).
bool has_chrome_role(const dom::Element& element);

}  // namespace kwo_html::extract
