// The extractor's pre-pass: script and style bodies go, and the tree the page
// builds is otherwise the same (same elements, same text outside them).
#include <string>

#include "check.hpp"
#include "kwo_html/dom.hpp"
#include "kwo_html/extract_prescan.hpp"

namespace {

using kwo_test::check;
using kwo_test::check_eq;

// Element names and text of the tree, script and style bodies left out.
std::string tree_outline(std::string_view html) {
    kwo_html::dom::Document page(html);
    std::string out;
    // The walk visits every node depth first and passes its depth, which goes at the head of each
    // outline line; two pages give the same outline only if their elements, text and nesting all
    // match.
    kwo_html::dom::walk_descendants(page.node(), [&](kwo_html::dom::Node node, std::size_t depth) {
        out += std::to_string(depth);
        if (auto el = node.as_element()) {
            // Gumbo's normalized tag names are lower case, so "<SCRIPT" in the input and in the
            // output give the same line.
            out += std::string("<") + gumbo_normalized_tagname(el->tag()) + ">";
            // Script and style bodies are the text the pre-pass empties, so comparing them would
            // always differ; SkipChildren keeps the walk out of them while the element itself
            // still counts.
            if (el->is(GUMBO_TAG_SCRIPT) || el->is(GUMBO_TAG_STYLE)) {
                // JSON-LD stays whole; other bodies are not compared.
                auto type = el->attr("type");
                // A JSON-LD body must come through the pre-pass unchanged, so its text is added to
                // the outline and any change to it makes the outlines differ.
                if (type && *type == "application/ld+json") out += el->descendant_text();
                return kwo_html::dom::Walk::SkipChildren;
            }
        } else {
            out += node.text();
        }
        out += "\n";
        return kwo_html::dom::Walk::Continue;
    });
    return out;
}

// One pre-pass case: what labels the failed check, html is the input, and want is the exact text
// without_script_bodies must return.
struct Case {
    const char* what;
    const char* html;
    const char* want;
};

// Several cases hold "<script>" where it opens no element (in an attribute value, a comment, a
// textarea or a title), and their want keeps it whole; a script with no end tag is also left as it
// was.
const Case kCases[] = {
    {"script and style bodies go", "<p>a</p><script>var x = '<p>';</script><style>p{}</style><p>b</p>",
     "<p>a</p><script></script><style></style><p>b</p>"},
    {"upper-case tags", "<SCRIPT type=x>1</SCRIPT >t", "<SCRIPT type=x></SCRIPT >t"},
    {"JSON-LD stays", "<script type=\"application/ld+json\">{\"a\":1}</script><script>2</script>",
     "<script type=\"application/ld+json\">{\"a\":1}</script><script></script>"},
    {"a longer name does not close", "<script>a</scripts>b</script>c", "<script></script>c"},
    {"script named in an attribute value", "<p title=\"<script>\">keep</p><script>x</script>",
     "<p title=\"<script>\">keep</p><script></script>"},
    {"a quote inside a name opens nothing", "<p a\"b=\"<script>\">keep</p>",
     "<p a\"b=\"<script>\">keep</p>"},
    {"unquoted value with a quote", "<p a=b\"c>keep<script>x</script>\"</p>",
     "<p a=b\"c>keep<script></script>\"</p>"},
    {"script in a comment", "<!-- <script> --><p>keep</p><script>x</script>",
     "<!-- <script> --><p>keep</p><script></script>"},
    {"abrupt comments", "<!--><script>x</script><!---><p>k</p>", "<!--><script></script><!---><p>k</p>"},
    {"comment ended by --!>", "<!-- a --!><script>x</script>", "<!-- a --!><script></script>"},
    {"script in a textarea", "<textarea><script>keep</textarea><p>k</p>",
     "<textarea><script>keep</textarea><p>k</p>"},
    {"script in a title", "<title><script></title><p>keep</p>", "<title><script></title><p>keep</p>"},
    {"escaped script body is left whole", "<script><!-- document.write('<script></script>') --></script><p>k</p>",
     "<script><!-- document.write('<script></script>') --></script><p>k</p>"},
    {"unclosed script is left whole", "<p>k</p><script>var a;", "<p>k</p><script>var a;"},
    {"svg style and script are markup", "<svg><style>a</style><script>b</script></svg><script>c</script>",
     "<svg><style>a</style><script>b</script></svg><script></script>"},
    {"self-closing svg opens nothing", "<svg/><script>c</script>", "<svg/><script></script>"},
    {"plaintext ends the scan", "<plaintext><script>x</script>", "<plaintext><script>x</script>"},
    {"bogus comments and declarations", "<!DOCTYPE html><?x <script>?><script>y</script>",
     "<!DOCTYPE html><?x <script>?><script></script>"},
    {"end tag with attributes", "</p a='>'><script>y</script>", "</p a='>'><script></script>"},
    {"lone angle brackets", "a < b <3 <script>x</script> <", "a < b <3 <script></script> <"},
    {"tag cut off at the end", "<script>x</script><p a='", "<script></script><p a='"},
};

}  // namespace

void run_extract_tests() {
    for (const Case& c : kCases) {
        // Each case is checked twice: the exact output text, and that the parsed outline of the
        // output matches that of the input. For "<SCRIPT type=x>1</SCRIPT >t" both parse to a
        // script element followed by the text "t" at the same depth.
        std::string got = kwo_html::extract::without_script_bodies(c.html);
        check_eq(got, c.want, c.what);
        check_eq(tree_outline(got), tree_outline(c.html), c.what);
    }
}
