// Markdown rendering of trees nested deeper than any parser or JSON IR produces: the
// renderer keeps every level's structure and stays within a small thread stack.
#include <cstdio>
#include <string>

#include "check.hpp"
#include "kwo_core/ast.hpp"
#include "kwo_markdown/emitter.hpp"

using namespace kwo_core;
using kwo_test::check;
using kwo_test::on_small_stack;

namespace {

template <class Wrap>
Document nested(int depth, Wrap wrap) {
    Block node(Paragraph{{Text{"x"}}}, {});
    for (int i = 0; i < depth; ++i) node = Block(wrap(std::move(node)), {});
    Document doc;
    doc.blocks.push_back(std::move(node));
    return doc;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::size_t longest_run(const std::string& text, char c) {
    std::size_t best = 0, run = 0;
    for (char ch : text) {
        run = ch == c ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

void deep_trees() {
    std::string quotes = kwo_markdown::render_markdown(nested(2000, [](Block b) {
        BlockQuote q;
        q.content.push_back(std::move(b));
        return BlockKind(std::move(q));
    }));
    std::string want;
    for (int i = 0; i < 2000; ++i) want += "> ";
    check(quotes == want + "x\n", "every quote level keeps its prefix");

    std::string sections = kwo_markdown::render_markdown(nested(2000, [](Block b) {
        Section s;
        s.children.push_back(std::move(b));
        return BlockKind(std::move(s));
    }));
    check(count(sections, "# \n") == 2000 && sections.ends_with("\n\nx\n"), "every section kept");
    check(longest_run(sections, '#') == 2001, "headings deepen with every section");

    std::string lists = kwo_markdown::render_markdown(nested(2000, [](Block b) {
        List l;
        l.items.emplace_back();
        l.items.back().children.push_back(std::move(b));
        return BlockKind(std::move(l));
    }));
    check(count(lists, "- \n") == 2000 && lists.ends_with("\n" + std::string(4000, ' ') + "x\n"),
          "every list item kept, each indented under the one before");
}

}  // namespace

void run_markdown_tests() { on_small_stack(deep_trees, 512 * 1024); }
