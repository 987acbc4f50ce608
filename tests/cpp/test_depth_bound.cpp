// The depth bound ahead of HTML tree construction: pages that never nest past it pass
// through untouched (the very same text), elements that the builder closes on its own
// do not count as nesting, and the trees of deeper pages stay within the bound.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "check.hpp"
#include "kwo_html/depth_bound.hpp"
#include "kwo_html/dom.hpp"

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

// The depth of the tree the builder makes of a page, after the bound.
std::size_t tree_depth(const std::string& page) {
    kwo_html::dom::Document doc(page);
    std::size_t deepest = 0;
    kwo_html::dom::walk_descendants<kwo_html::dom::InertContent::Enter>(
        doc.node(), [&](kwo_html::dom::Node, std::size_t depth) {
            deepest = std::max(deepest, depth);
            return kwo_html::dom::Walk::Continue;
        });
    return deepest;
}

std::string numbered(const std::string& before, const std::string& after, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += before + std::to_string(i) + after;
    return out;
}

void deep_pages_stay_within_the_bound() {
    const std::size_t deep = 20 * kMaxOpenElements;
    // html and body, the bound, the formatting elements the builder may reopen, text.
    const std::size_t limit = 2 + kMaxOpenElements + kMaxActiveFormatting + 1;
    const std::string pages[] = {
        repeat("<div>", deep) + "x" + repeat("</div>", deep),
        repeat("<ul><li>", deep),
        repeat("<b><i>", deep),
        repeat("<table><tr><td>", deep),
        repeat("<span>", deep),
        repeat("<x-a><x-b></x-a>", deep),
        repeat("<svg><g>", deep),
        repeat("<math><mi>", deep),
        repeat("<select><option><optgroup>", deep),
        repeat("<table><caption><div>", deep),
        repeat("<dl><dd><div>", deep),
        repeat("<p><button><object>", deep),
        numbered("<div><b id=", "></div>x", deep),
        numbered("<a href=", "><div>", deep),
        repeat("<template><div>", deep),
        repeat("<font><p>", deep),
        repeat("<form><div></form>", deep),
        repeat("<p><b></p>x", deep),
        repeat("<a><div><a>", deep),
        repeat("<nobr><div><nobr>", deep),
        repeat("<b><div></b>", deep),
        repeat("<table><div><tr>", deep),
        repeat("<li><div><li>", deep),
        repeat("<svg><foreignObject><div>", deep),
        repeat("<svg><desc><svg><title>", deep),
        repeat("<h1><h2><section>", deep),
        repeat("<ruby><rt><rp>", deep),
        repeat("<frameset><frame>", deep),
        repeat("<textarea></textarea><div>", deep),
        repeat("<font size=2><section><dt><section><nobr>", deep),
        repeat("<font size=1><button>", deep),
        repeat("<div><select></div></select>", deep),
        repeat("<frameset><table>", deep),
        repeat("<frameset><plaintext>", deep),
        repeat("<frameset><textarea>", deep),
        repeat("<frameset><dt><plaintext>", deep),
        repeat("</table><object><template><table><rt></template>", deep),
        repeat("<a href=1><div><font size=2><a href=2>", deep),
        "<svg><title>" + repeat("<div>", deep),
        "<svg><style>" + repeat("<div>", deep),
        "<math><mi><script>" + repeat("<span>", deep),
    };
    for (const std::string& page : pages) {
        std::size_t depth = tree_depth(page);
        if (depth > limit) std::fprintf(stderr, "depth %zu for %.40s...\n", depth, page.c_str());
        check(depth <= limit, "deep page within the bound");
    }
}

// Random tag soup from a vocabulary that exercises every rule of the model: whatever the
// mix, the tree stays within a fixed depth. That depth is looser than for the pages above:
// misnested formatting elements make the builder insert copies of them between an element
// and its children, which deepens the tree without deepening its stack of open elements
// (and the stack is what costs time).
void random_soup_stays_within_the_bound() {
    static const char* const kTokens[] = {
        "<div>", "</div>", "<p>", "</p>", "<li>", "</li>", "<ul>", "</ul>", "<dd>", "<dt>",
        "<b>", "</b>", "<i>", "</i>", "<a href=1>", "<a href=2>", "</a>", "<font size=1>",
        "<font size=2>", "</font>", "<nobr>", "<table>", "</table>", "<tr>", "<td>", "</td>",
        "<th>", "<tbody>", "<caption>", "<colgroup>", "<col>", "<select>", "<option>",
        "<optgroup>", "</select>", "<svg>", "</svg>", "<g>", "<path/>", "<foreignObject>",
        "<math>", "<mi>", "<span>", "</span>", "<x-a>", "</x-b>", "<button>", "</button>",
        "<form>", "</form>", "<h2>", "</h3>", "<object>", "</object>", "<template>",
        "</template>", "<script>s</script>", "<textarea>t</textarea>", "<!-- c -->", "text ",
        "<br>", "<hr>", "<section>", "</section>", "<em>", "</em>", "<ruby>", "<rt>",
    };
    const std::size_t kinds = sizeof kTokens / sizeof kTokens[0];
    const std::size_t limit = 4 * kMaxOpenElements;
    std::uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>(state >> 33);
    };
    for (int page = 0; page < 200; ++page) {
        std::string soup;
        // Each page favours a few tokens, so that some of them nest deep.
        std::size_t favoured[4] = {next() % kinds, next() % kinds, next() % kinds, next() % kinds};
        for (int i = 0; i < 6000; ++i)
            soup += kTokens[next() % 3 == 0 ? next() % kinds : favoured[next() % 4]];
        // Four times over: a rule the model got wrong would let the depth grow with each.
        std::size_t depth = tree_depth(soup + soup + soup + soup);
        if (depth > limit) std::fprintf(stderr, "depth %zu for soup %d\n", depth, page);
        check(depth <= limit, "random tag soup within the bound");
    }
}

void content_past_the_bound_opens_beside() {
    const std::size_t deep = 3 * kMaxOpenElements;
    std::string page = repeat("<div>", deep) + "<h2>T</h2><p>x</p>" + repeat("</div>", deep);
    std::string bounded = bounded_text(page);
    check(count(bounded, "<h2>T</h2><p>x</p>") == 1, "elements past the bound are kept");
    check(count(bounded, "<div>") == deep, "every start tag is kept");
    std::string marks;
    for (std::size_t i = 0; i < deep; ++i) marks += "<b id=" + std::to_string(i) + ">";
    check(count(bounded_text(marks), "<b") == kMaxActiveFormatting, "distinct formatting is left out");
}

// Every real page of the shared corpus reaches the tree builder byte for byte as it was,
// so its tree, and all that is read from it, is what it was without the bound. The tests
// run from the project root, beside which the corpus lies.
void corpus_pages_are_untouched() {
    namespace fs = std::filesystem;
    const fs::path corpus = fs::path("..") / "shared" / "corpus";
    if (!fs::is_directory(corpus)) {
        std::fprintf(stderr, "note: no corpus at %s; its pages were not checked\n", corpus.c_str());
        return;
    }
    std::size_t pages = 0;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || path.extension() != ".html") continue;
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const std::string page = text.str();
        ++pages;
        if (!untouched(page)) std::fprintf(stderr, "bound changed %s\n", path.c_str());
        check(untouched(page), "corpus page passes unchanged");
    }
    check(pages >= 150, "corpus pages found");
}

}  // namespace

void run_depth_bound_tests() {
    corpus_pages_are_untouched();
    implicit_closes_do_not_nest();
    closed_elements_do_not_nest();
    hidden_tags_do_not_count();
    deep_pages_stay_within_the_bound();
    random_soup_stays_within_the_bound();
    content_past_the_bound_opens_beside();
}
