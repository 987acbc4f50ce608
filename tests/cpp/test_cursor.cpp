// The tree cursor: the order of Enter and Exit events over blocks, list items and inlines,
// skipping a subtree, sibling and top-level positions, and a walk far deeper than a small
// thread's stack would allow by recursion.
#include <string>

#include "check.hpp"
#include "kwo_core/ast.hpp"
#include "kwo_core/cursor.hpp"

using namespace kwo_core;
using kwo_test::check;
using kwo_test::check_eq;

namespace {

// Builds a paragraph whose only inline is one Text; name_of relies on that, since it reads
// content[0] as Text and labels the block "P:" plus that text.
Block paragraph(std::string text) { return Block(Paragraph{{Text{std::move(text)}}}, {}); }

// A section holding a paragraph and a list of two items, the second holding a quote;
// then a top-level paragraph.
Blocks sample() {
    BlockQuote quote;
    quote.content.push_back(paragraph("q"));
    List list;
    list.items.emplace_back();
    list.items.emplace_back();
    // The quote goes into the second item only, so the first item is empty and yields Enter then
    // Exit with nothing between, while the second item shows nesting three containers deep.
    list.items[1].children.push_back(Block(std::move(quote), {}));
    Section section;
    section.children.push_back(paragraph("a"));
    section.children.push_back(Block(std::move(list), {}));
    Blocks blocks;
    blocks.push_back(Block(std::move(section), {}));
    blocks.push_back(paragraph("b"));
    return blocks;
}

std::string name_of(const BlockTree::Node& node) {
    // Item nodes are checked before the block pointer is read, so a list item prints as "Item"
    // whatever it holds.
    if (node.item) return "Item";
    if (auto* p = std::get_if<Paragraph>(&node.block->kind))
        return "P:" + std::get<Text>(p->content[0]).text;
    return std::string(block_kind_name(node.block->kind));
}

void block_events() {
    Blocks blocks = sample();
    std::string events;
    // index() counts the node among its siblings and top_index() the top-level block it lies
    // under: P:a is child 0 of the Section and List child 1, both under top-level 0, while P:b is
    // top-level 1.
    for (BlockCursor c(blocks); c.next();) {
        events += c.entering() ? "+" : "-";
        events += name_of(c.node()) + "@" + std::to_string(c.index()) + "/" +
                  std::to_string(c.top_index()) + " ";
    }
    check_eq(events,
             "+Section@0/0 +P:a@0/0 +List@1/0 +Item@0/0 -Item@0/0 +Item@1/0 +BlockQuote@0/0 "
             "+P:q@0/0 -BlockQuote@0/0 -Item@1/0 -List@1/0 -Section@0/0 +P:b@1/1 ",
             "containers get Enter and Exit, leaves one Enter, in document order");

    std::string skipped;
    for (BlockCursor c(blocks); c.next();) {
        // skip_subtree is called while the List's Enter is current, so that event is still
        // recorded; the following next() passes over both items and the List's Exit and lands on
        // the Section's Exit.
        if (c.entering() && c.node().block && std::holds_alternative<List>(c.node().block->kind))
            c.skip_subtree();
        skipped += (c.entering() ? "+" : "-") + name_of(c.node()) + " ";
    }
    check_eq(skipped, "+Section +P:a +List -Section +P:b ",
             "a skipped container gives neither its children nor its Exit");
}

void inline_events() {
    // Text and SoftBreak are leaves with only an Enter; the Strong holds an Emphasis and a Link,
    // each of which closes before the Strong does.
    Inlines inlines{Text{"a"}, Strong{{Emphasis{{Text{"b"}}}, Link{{Text{"c"}}, "u"}}}, SoftBreak{}};
    std::string events;
    for (InlineCursor c(inlines); c.next();)
        events += (c.entering() ? "+" : "-") + std::string(inline_name(*c.node())) + " ";
    check_eq(events,
             "+Text +Strong +Emphasis +Text -Emphasis +Link +Text -Link -Strong +SoftBreak ",
             "inline containers (emphasis, strong, links) get Enter and Exit");
}

void deep_walk() {
    Block node = paragraph("x");
    // Each round wraps the current block in a new quote, leaving the paragraph 100000 quotes deep:
    // 100001 Enters counting the paragraph, and 100000 Exits because the paragraph as a leaf has
    // none.
    for (int i = 0; i < 100000; ++i) {
        BlockQuote q;
        q.content.push_back(std::move(node));
        node = Block(std::move(q), {});
    }
    Blocks blocks;
    blocks.push_back(std::move(node));
    std::size_t enters = 0, exits = 0;
    for (BlockCursor c(blocks); c.next();) (c.entering() ? enters : exits)++;
    check(enters == 100001 && exits == 100000, "a walk 100,000 levels deep on a small stack");
}

}  // namespace

void run_cursor_tests() {
    block_events();
    inline_events();
    // Only the deep walk runs on the small stack, where a walk that recursed once per level would
    // overflow.
    kwo_test::on_small_stack(deep_walk);
}
