#pragma once
// The importer's rules, applied node by node to the Markdown parser's tree, driving a
// consumer that writes what they make: the JSON IR straight into its target
// (import_json.cpp), or the document tree (importer.cpp). One walk, so the two never differ.
//
// The rules: the title is the first non-empty level-1 heading before any other top-level
// block (HTML blocks that give no block do not count); a paragraph directly in an item of a
// tight list gives its inlines to the item's content; headings are sections; an image's
// alt is the plain text of what it holds; inline HTML tags open or close emphasis, strong
// and links, or stand for the inlines the HTML importer reads from them; an HTML block
// stands for the blocks the HTML importer reads from it; containers nested past
// kMaxBlockNesting or kMaxInlineNesting, and containers of unknown kinds, are flattened
// into the nearest kept one.
//
// What a consumer places first is found ahead on the tree, which is random-access: the
// title (the metadata comes first), and an item's content (walked before its children).
// The walk keeps its own stacks: no recursion on the depth of the input.
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../kwo_core/ast.hpp"
#include "cmark_nodes.hpp"
#include "import_html.hpp"
#include "importer.hpp"

namespace kwo_markdown::importer {

// Visits `top` and everything under it in document order, without recursion: `enter` on
// each node; a node it returns true for is descended into, then `leave` runs for it.
template <class Enter, class Leave>
void walk(cmark_node* top, Enter&& enter, Leave&& leave) {
    cmark_node* node = top;
    for (;;) {
        if (enter(node)) {
            if (cmark_node* child = first_child(node)) {
                node = child;
                continue;
            }
            leave(node);
        }
        for (;;) {
            if (node == top) return;
            if (cmark_node* next = next_sibling(node)) {
                node = next;
                break;
            }
            node = parent_of(node);
            leave(node);
        }
    }
}

enum class FrameKind : unsigned char {
    Root, Section, Paragraph, BlockQuote, List, Item, Table, TableHead, TableRow, TableCell,
    Emphasis, Strong, Link,
};

// A container the consumer has open.
struct Frame {
    FrameKind kind = FrameKind::Root;
    // Flattened containers open directly in this one: what they hold goes here.
    int flattened_inside = 0;
    std::string_view html_tag;  // set when an inline HTML tag opened it
    std::string_view url;       // Link
    bool ordered = false;       // List
};

// The walk's knowledge of the document, whatever the consumer: what was found ahead, and
// what inline tags stand for.
class ImportState {
public:
    explicit ImportState(cmark_node* document) : document_(document) {}

    // The metadata, with the title found ahead.
    kwo_core::StringMap metadata();
    const InlineTag& inline_tag(std::string_view html) {
        auto known = inline_tags_.find(html);
        if (known == inline_tags_.end()) known = inline_tags_.emplace(html, read_inline_tag(html)).first;
        return known->second;
    }
    // An HTML block's blocks (those read ahead for the title are kept).
    kwo_core::Blocks html_blocks(cmark_node* node);
    // The plain text of what `top` holds (an image's alt, a title).
    std::string plain_text(cmark_node* top);

    cmark_node* document() const { return document_; }
    cmark_node* title_node() const { return title_node_; }
    NodeKinds kinds;

private:
    cmark_node* document_;
    cmark_node* title_node_ = nullptr;
    // Each distinct inline tag is read through the HTML importer once per document. The
    // keys are the parser's texts, which live as long as the tree.
    std::unordered_map<std::string_view, InlineTag> inline_tags_;
    std::vector<std::pair<cmark_node*, kwo_core::Blocks>> html_ahead_;
    std::size_t next_ahead_ = 0;
};

// A consumer has, besides the calls below on the node kinds: header(metadata) first;
// open(frame) for every container kept (the frame's kind, url and order set), and
// item_children() once an item's content is complete; close(frame); the leaves; and
// top_block_done(), after each top-level node, which stops the walk when false.
template <class Consumer>
class ImportWalker {
public:
    ImportWalker(Consumer& consumer, ImportState& state) : out_(consumer), state_(state) {}

    void run() {
        out_.header(state_.metadata());
        stack_.emplace_back();
        for (cmark_node* node = first_child(state_.document()); node; node = next_sibling(node)) {
            if (node != state_.title_node()) walk_node(node);
            if (!out_.top_block_done()) break;
        }
    }

private:
    void walk_node(cmark_node* node) {
        walk(node, [this](cmark_node* n) { return enter(n); }, [this](cmark_node*) { leave(); });
    }

    Frame& top() { return stack_.back(); }
    // The open frame, when no flattened container is open in it.
    bool top_is(FrameKind kind) { return top().kind == kind && top().flattened_inside == 0; }
    void flatten() { ++top().flattened_inside; }
    void open(FrameKind kind, std::string_view url = {}, std::string_view html_tag = {}, bool ordered = false) {
        Frame& f = stack_.emplace_back();
        f.kind = kind;
        f.url = url;
        f.html_tag = html_tag;
        f.ordered = ordered;
        out_.open(f);
    }

    // What the node starts; true for a container whose children come next.
    bool enter(cmark_node* node) {
        switch (state_.kinds.of(node)) {
            case EventTag::Paragraph:
                // A paragraph directly in an item of a tight list went into its item's content.
                if (top_is(FrameKind::Item) && in_tight_item(node)) return false;
                open(FrameKind::Paragraph);
                return true;
            case EventTag::Heading: open(FrameKind::Section); return true;
            case EventTag::CodeBlock: out_.code_block(node_fence_info(node), node_literal(node)); return false;
            case EventTag::BlockQuote: open_block_container(FrameKind::BlockQuote, false); return true;
            case EventTag::List: open_block_container(FrameKind::List, ordered_list(node)); return true;
            case EventTag::Item:
                // The items of a flattened list are flattened with it.
                if (top_is(FrameKind::List)) open_item(node);
                else flatten();
                return true;
            case EventTag::Table: open(FrameKind::Table); return true;
            case EventTag::TableHead: open(FrameKind::TableHead); return true;
            case EventTag::TableRow: open(FrameKind::TableRow); return true;
            case EventTag::TableCell: open(FrameKind::TableCell); return true;
            case EventTag::Emphasis: open_inline(FrameKind::Emphasis, {}, {}); return true;
            case EventTag::Strong: open_inline(FrameKind::Strong, {}, {}); return true;
            case EventTag::Link: open_inline(FrameKind::Link, node_url(node), {}); return true;
            // An image is a leaf whatever it holds, so it is never flattened.
            case EventTag::Image: out_.image(state_.plain_text(node), node_url(node)); return false;
            case EventTag::Html: out_.blocks(state_.html_blocks(node)); return false;
            case EventTag::HtmlInline: inline_html(node_literal(node)); return false;
            case EventTag::Text: out_.text(node_literal(node)); return false;
            case EventTag::InlineCode: out_.code(node_literal(node)); return false;
            case EventTag::SoftBreak: out_.soft_break(); return false;
            case EventTag::HardBreak: out_.hard_break(); return false;
            case EventTag::ThematicBreak: out_.thematic_break(); return false;
            case EventTag::Other: flatten(); return true;
        }
        return false;
    }

    void leave() {
        close_html_containers();
        close_top();
    }

    void open_block_container(FrameKind kind, bool ordered) {
        if (open_block_containers_ >= kMaxBlockNesting) {
            flatten();
            return;
        }
        ++open_block_containers_;
        open(kind, {}, {}, ordered);
    }

    // Past the nesting cap an inline container keeps no frame: its content joins the one
    // around; a tag past it is left out (its text stays).
    void open_inline(FrameKind kind, std::string_view url, std::string_view html_tag) {
        if (open_inline_containers_ >= kMaxInlineNesting) {
            if (html_tag.empty()) flatten();
            return;
        }
        ++open_inline_containers_;
        open(kind, url, html_tag);
    }

    // The item's content first: the inlines of its paragraphs when its list is tight.
    void open_item(cmark_node* item) {
        open(FrameKind::Item);
        cmark_node* list = parent_of(item);
        if (list && tight_list(list)) {
            for (cmark_node* child = first_child(item); child; child = next_sibling(child)) {
                if (state_.kinds.of(child) != EventTag::Paragraph) continue;
                for (cmark_node* node = first_child(child); node; node = next_sibling(node)) walk_node(node);
                close_html_containers();
            }
        }
        out_.item_children();
    }

    // Containers opened by inline HTML tags end with the container around them. One that
    // holds a flattened container stays open: the container ending is the flattened one.
    void close_html_containers() {
        while (stack_.size() > 1 && !top().html_tag.empty() && top().flattened_inside == 0) close_top();
    }

    void close_top() {
        Frame& f = top();
        if (f.flattened_inside > 0) {
            --f.flattened_inside;
            return;
        }
        if (stack_.size() < 2) throw std::logic_error("stack underflow on parent");
        switch (f.kind) {
            case FrameKind::BlockQuote:
            case FrameKind::List: --open_block_containers_; break;
            case FrameKind::Emphasis:
            case FrameKind::Strong:
            case FrameKind::Link: --open_inline_containers_; break;
            default: break;
        }
        out_.close(f);
        stack_.pop_back();
    }

    // An opening tag of emphasis, strong or a link opens that container until its closing
    // tag or the end of the container around; another tag stands for what it holds.
    void inline_html(std::string_view html) {
        const InlineTag& tag = state_.inline_tag(html);
        switch (tag.action) {
            case InlineTagAction::None: break;
            case InlineTagAction::Insert: out_.inlines(tag.inlines); break;
            case InlineTagAction::Open: {
                constexpr FrameKind kKinds[] = {FrameKind::Emphasis, FrameKind::Strong, FrameKind::Link};
                open_inline(kKinds[static_cast<int>(tag.kind)], tag.url, tag.name);
                break;
            }
            case InlineTagAction::Close:
                if (stack_.size() > 1 && top().html_tag == tag.name && top().flattened_inside == 0) close_top();
                break;
        }
    }

    Consumer& out_;
    ImportState& state_;
    std::vector<Frame> stack_;
    int open_block_containers_ = 0;
    int open_inline_containers_ = 0;
};

}  // namespace kwo_markdown::importer
