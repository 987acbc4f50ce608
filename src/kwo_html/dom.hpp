#pragma once
// A small read-only DOM over the HTML5 tree builder: element names, attributes,
// class lists, child nodes, descendant text and the fixed selectors the importer
// uses. Walks never recurse, so documents of any depth are safe to read.
#include <gumbo.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/chunk_arena.hpp"
#include "../kwo_core/cursor.hpp"

namespace kwo_html::dom {

using Tag = GumboTag;

enum class NodeKind { Element, Text, Other };

class Element;

// One child node: an element, a text node (white space and CDATA included) or
// anything else (comments, and inert elements).
class Node {
public:
    explicit Node(const GumboNode* node) : node_(node) {}
    inline NodeKind kind() const;
    inline std::optional<Element> as_element() const;
    inline std::string_view text() const;  // empty unless a text node
    const GumboNode* raw() const { return node_; }

private:
    const GumboNode* node_;
};

class Element {
public:
    explicit Element(const GumboNode* node) : node_(node) {}

    Tag tag() const { return element().tag; }
    bool is(Tag t) const { return tag() == t; }

    std::optional<std::string_view> attr(const char* name) const;
    const GumboVector& attributes() const { return element().attributes; }
    // Class names in attribute order, split on ASCII white space.
    std::vector<std::string_view> classes() const;
    bool has_class(std::string_view name) const;

    std::size_t child_count() const { return element().children.length; }
    Node child(std::size_t i) const {
        return Node(static_cast<const GumboNode*>(element().children.data[i]));
    }
    std::optional<Element> parent_element() const;

    // The concatenated text of every descendant text node, in document order.
    std::string descendant_text() const;
    void append_descendant_text(std::string& out) const;

    const GumboNode* raw() const { return node_; }

private:
    const GumboElement& element() const { return node_->v.element; }
    const GumboNode* node_;
};

// What a walk does after visiting a node.
enum class Walk { Continue, SkipChildren, Stop };

// Scripts, styles, noscript fallbacks and templates hold no text of the page: a walk
// does not enter them, and they are no elements to the readers.
inline bool is_inert(const GumboNode* node) {
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return false;
    switch (node->v.element.tag) {
        case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_TEMPLATE:
            return true;
        default: return false;
    }
}

// Called for every node of every walk: defined here so that they inline.
NodeKind Node::kind() const {
    if (is_inert(node_)) return NodeKind::Other;
    switch (node_->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: return NodeKind::Element;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA: return NodeKind::Text;
        default: return NodeKind::Other;
    }
}

std::optional<Element> Node::as_element() const {
    if (kind() != NodeKind::Element) return std::nullopt;
    return Element(node_);
}

std::string_view Node::text() const {
    if (kind() != NodeKind::Text) return {};
    return node_->v.text.text;
}

// Whether a walk enters the content of inert elements (only teardown does).
enum class InertContent { Skip, Enter };

// Visits every descendant node of `root` in document order, with its depth
// below root (children are at depth 1). Iterative: depth costs heap, not stack.
template <InertContent kInert = InertContent::Skip, class Visit>
void walk_descendants(const GumboNode* root, Visit&& visit) {
    struct Cursor { const GumboVector* children; unsigned next; };
    auto children_of = [](const GumboNode* n) -> const GumboVector* {
        if (kInert == InertContent::Skip && is_inert(n)) return nullptr;
        switch (n->type) {
            case GUMBO_NODE_DOCUMENT: return &n->v.document.children;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: return &n->v.element.children;
            default: return nullptr;
        }
    };
    // Most walks are a few levels deep: their frames take no heap allocation.
    kwo_core::SmallStack<Cursor, 8> stack;
    if (const GumboVector* c = children_of(root)) stack.push_back({c, 0});
    while (stack.size() != 0) {
        Cursor& top = stack.back();
        if (top.next == top.children->length) {
            stack.pop_back();
            continue;
        }
        auto* node = static_cast<const GumboNode*>(top.children->data[top.next++]);
        Walk w = visit(Node(node), stack.size());
        if (w == Walk::Stop) return;
        if (w == Walk::SkipChildren) continue;
        if (const GumboVector* c = children_of(node); c && c->length) stack.push_back({c, 0});
    }
}

// One of the fixed selectors: a type selector, an attribute-equals selector, or
// a type selector with an attribute-equals test ("meta[name=description]").
class Selector {
public:
    static Selector type(Tag tag) { return Selector(tag, nullptr, {}); }
    static Selector attr_equals(const char* name, std::string_view value) {
        return Selector(GUMBO_TAG_LAST, name, value);
    }
    static Selector type_with_attr(Tag tag, const char* name, std::string_view value) {
        return Selector(tag, name, value);
    }
    bool matches(const Element& el) const;

private:
    Selector(Tag tag, const char* attr, std::string_view value)
        : tag_(tag), attr_(attr), value_(value) {}
    Tag tag_;  // GUMBO_TAG_LAST: any element
    const char* attr_;
    std::string_view value_;
};

// The selectors, each built once per process on first use and only read after.
namespace selectors {
const Selector& title();
const Selector& meta_description();
const Selector& body();
const Selector& article();
const Selector& main_element();
const Selector& role_main();
const Selector& caption();
const Selector& thead();
const Selector& tbody();
const Selector& tr();
const Selector& th();
const Selector& td();
const Selector& img();
const Selector& figcaption();
const Selector& source();
const Selector& p();
const Selector& code();
}  // namespace selectors

// First descendant of `root` that matches, in document order.
std::optional<Element> first_match(const GumboNode* root, const Selector& sel);
inline std::optional<Element> first_match(const Element& root, const Selector& sel) {
    return first_match(root.raw(), sel);
}

// A parsed page, nested no deeper than the depth bound. Owns the tree; the source
// text must outlive it.
class Document {
public:
    explicit Document(std::string_view html);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const GumboNode* node() const { return output_->document; }
    std::optional<Element> root() const;  // the html element
    std::optional<Element> first_match(const Selector& sel) const {
        return dom::first_match(node(), sel);
    }

private:
    // Every allocation of the tree builder comes from it, released with it at once: no
    // node-by-node free, and no walk over the tree at the end.
    kwo_core::ChunkArena arena_;
    GumboOptions options_;
    std::string bounded_;  // the page less the tags past the depth bound, when any were
    GumboOutput* output_;
};

}  // namespace kwo_html::dom
