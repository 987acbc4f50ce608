// The depth bound ahead of HTML tree construction: pages that never nest past it pass
// through untouched (the very same text), elements that the builder closes on its own
// do not count as nesting, and deeper pages lose exactly the start tags past the bound.
#include <string>

#include "check.hpp"
#include "kwo_html/depth_bound.hpp"

using kwo_test::check;
using kwo_html::depth::bound_depth;
using kwo_html::depth::kMaxActiveFormatting;
using kwo_html::depth::kMaxOpenElements;

namespace {

std::string repeat(const std::string& unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool untouched(const std::string& page) {
    std::string bounded;
    return bound_depth(page, bounded).data() == page.data();
}

// What is left of `page`, whether or not the bound changed it.
std::string bounded_text(const std::string& page) {
    std::string bounded;
    return std::string(bound_depth(page, bounded));
}

void implicit_closes_do_not_nest() {
    const std::size_t many = 4 * kMaxOpenElements;
    check(untouched("<ul>" + repeat("<li>item", many) + "</ul>"), "list items close each other");
    check(untouched(repeat("<p>para", many)), "paragraphs close each other");
    check(untouched("<div>" + repeat("<p>a<div>b</div>", many)), "a block closes the paragraph");
    check(untouched("<dl>" + repeat("<dt>t<dd>d", many) + "</dl>"), "terms and definitions");
    check(untouched("<table>" + repeat("<tr><td>a<td>b", many) + "</table>"), "rows and cells");
    check(untouched("<table>" + repeat("<tbody><tr><th>a", many) + "</table>"), "table sections");
    check(untouched("<select>" + repeat("<optgroup><option>a<option>b", many) + "</select>"),
          "options and groups");
    check(untouched(repeat("<h2>a<h3>b", many)), "a heading closes a heading");
    check(untouched(repeat("<table><tr><td>x</td></tr>", many)), "a table in a table closes it");
    check(untouched(repeat("<p><font face=a>x", many)), "equal formatting elements reuse entries");
    check(untouched(repeat("<a href=x>link", many)), "a link closes the open link");
}

void closed_elements_do_not_nest() {
    const std::size_t many = 4 * kMaxOpenElements;
    check(untouched(repeat("<div><span>a</span></div>", many)), "closed pairs");
    check(untouched(repeat("<div><b>a</div>", many)), "a block end closes what is inside");
    check(untouched(repeat("<svg><g><path/></g></svg>", many)), "self-closing tags in svg");
    check(untouched(repeat("<br><img src=a><hr><input>", many)), "void elements");
}

void hidden_tags_do_not_count() {
    const std::string deep = repeat("<div>", 2 * kMaxOpenElements);
    check(untouched("<script>" + deep + "</script>"), "script text");
    check(untouched("<style>" + deep + "</style><textarea>" + deep + "</textarea>"), "raw text");
    check(untouched("<!--" + deep + "-->"), "comment");
    check(untouched("<div title='<div>" + deep + "'>x</div>"), "attribute value");
}

void deep_pages_are_cut_at_the_bound() {
    const std::size_t deep = 3 * kMaxOpenElements;
    std::string divs = bounded_text(repeat("<div>", deep) + "x" + repeat("</div>", deep));
    check(count(divs, "<div>") == kMaxOpenElements, "divs past the bound are left out");
    check(count(divs, "</div>") == deep && count(divs, "x") == 1, "end tags and text stay");
    // Past the bound a list item still closes the item before it, so it is kept.
    std::string lists = bounded_text(repeat("<ul><li>", deep));
    check(count(lists, "<ul>") == kMaxOpenElements / 2, "nested lists");
    // Each level of a table opens four elements: table, its implied body, row and cell.
    std::string tables = bounded_text(repeat("<table><tr><td>", deep));
    check(count(tables, "<table>") == kMaxOpenElements / 4, "nested tables with implied rows");
    std::string marks = bounded_text(repeat("<b><i>", deep));
    check(count(marks, "<b>") + count(marks, "<i>") == kMaxOpenElements, "formatting");
    std::string distinct;
    for (std::size_t i = 0; i < deep; ++i) distinct += "<b id=" + std::to_string(i) + ">";
    check(count(bounded_text(distinct), "<b") == kMaxActiveFormatting, "distinct formatting");
    std::string attrs = bounded_text("<div>" + repeat("<div class=\"a>b\">", deep));
    check(count(attrs, "<div") == kMaxOpenElements, "tags cut whole, attributes and all");
}

}  // namespace

void run_depth_bound_tests() {
    implicit_closes_do_not_nest();
    closed_elements_do_not_nest();
    hidden_tags_do_not_count();
    deep_pages_are_cut_at_the_bound();
}
