#pragma once
// One walk over the document tree for every renderer and analysis: a cursor that steps
// through the nodes in document order and reports entering and leaving each container,
// after the model of cmark's iterator. Containers give an Enter and, after their
// children, an Exit; leaves give one Enter. The cursor keeps its own stack, so trees of
// any depth are walked without recursion and with no depth limit.
//
//     for (BlockCursor c(doc.blocks); c.next();)
//         if (c.entering()) ... else ...
#include <cstddef>
#include <vector>

#include "ast.hpp"

namespace kwo_core {

// The block tree: blocks and list items. Sections, block quotes, lists, list items and
// skill blocks are containers; every other block is a leaf (its inline content is
// walked with an InlineCursor).
struct BlockTree {
    struct Node {
        const Block* block = nullptr;  // exactly one of the two is set
        const ListItem* item = nullptr;
    };
    struct Run {
        const Block* blocks = nullptr;
        const ListItem* items = nullptr;
        std::size_t count = 0;
        std::size_t size() const { return count; }
        Node at(std::size_t i) const { return blocks ? Node{blocks + i, nullptr} : Node{nullptr, items + i}; }
    };
    static Run run(const Blocks& blocks) { return {blocks.data(), nullptr, blocks.size()}; }
    static Run run(const std::vector<ListItem>& items) { return {nullptr, items.data(), items.size()}; }
    // The children of a container, or null for a leaf.
    static const Blocks* child_blocks(const Block& b) {
        if (auto* s = std::get_if<Section>(&b.kind)) return &s->children;
        if (auto* q = std::get_if<BlockQuote>(&b.kind)) return &q->content;
        if (auto* k = std::get_if<SkillBlock>(&b.kind)) return &k->children;
        return nullptr;
    }
    static bool children(Node n, Run& out) {
        if (n.item) {
            out = run(n.item->children);
        } else if (auto* l = std::get_if<List>(&n.block->kind)) {
            out = run(l->items);
        } else if (const Blocks* blocks = child_blocks(*n.block)) {
            out = run(*blocks);
        } else {
            return false;
        }
        return true;
    }
};

// The inline tree: emphasis, strong, links (their text) and footnotes are containers.
struct InlineTree {
    using Node = const Inline*;
    struct Run {
        const Inline* first = nullptr;
        std::size_t count = 0;
        std::size_t size() const { return count; }
        Node at(std::size_t i) const { return first + i; }
    };
    static Run run(const Inlines& inlines) { return {inlines.data(), inlines.size()}; }
    static bool children(Node n, Run& out) {
        const Inlines* inner = child_inlines(*n);
        if (!inner) return false;
        out = run(*inner);
        return true;
    }
};

// A stack whose first frames live inside the object: walks of shallow trees (most
// inline lists) take no heap allocation; deeper ones spill to the heap.
template <class T, std::size_t Local>
class SmallStack {
public:
    void push_back(const T& value) {
        if (size_ < Local) local_[size_] = value;
        else spill_.push_back(value);
        ++size_;
    }
    void pop_back() {
        if (size_ > Local) spill_.pop_back();
        --size_;
    }
    T& back() { return size_ <= Local ? local_[size_ - 1] : spill_.back(); }
    const T& back() const { return size_ <= Local ? local_[size_ - 1] : spill_.back(); }
    const T& front() const { return local_[0]; }
    std::size_t size() const { return size_; }

private:
    T local_[Local]{};
    std::vector<T> spill_;
    std::size_t size_ = 0;
};

template <class Tree>
class TreeCursor {
public:
    using Node = typename Tree::Node;
    using Run = typename Tree::Run;

    explicit TreeCursor(Run top) { stack_.push_back({Node{}, top, 0}); }
    template <class List>
    explicit TreeCursor(const List& top) : TreeCursor(Tree::run(top)) {}

    // Steps to the next event; false once the walk is over.
    bool next() {
        if (descend_) {
            descend_ = false;
            stack_.push_back({node_, children_, 0});
        }
        Frame& top = stack_.back();
        if (top.next < top.run.size()) {
            node_ = top.run.at(top.next++);
            entering_ = true;
            descend_ = Tree::children(node_, children_);
            return true;
        }
        if (stack_.size() == 1) return false;
        node_ = top.owner;
        entering_ = false;
        stack_.pop_back();
        return true;
    }

    bool entering() const { return entering_; }
    Node node() const { return node_; }
    // After entering a container: its children and its Exit are passed over.
    void skip_subtree() { descend_ = false; }
    // True when the node just entered is a container (an Exit will follow).
    bool is_container() const { return entering_ && descend_; }
    // The current node's position among its siblings.
    std::size_t index() const { return stack_.back().next - 1; }
    // The position of the top-level node that holds the current one.
    std::size_t top_index() const { return stack_.front().next - 1; }

private:
    struct Frame {
        Node owner;
        Run run;
        std::size_t next;
    };
    SmallStack<Frame, 8> stack_;
    Node node_{};
    Run children_{};
    bool entering_ = false;
    bool descend_ = false;
};

using BlockCursor = TreeCursor<BlockTree>;
using InlineCursor = TreeCursor<InlineTree>;

}  // namespace kwo_core
