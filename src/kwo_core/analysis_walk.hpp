#pragma once
// Iterative walks over inline content shared by lint, scan and inference. Trees may
// arrive nested far deeper than a thread's stack allows (importers, JSON IR), so no
// walk here recurses.
#include <cstddef>
#include <vector>

#include "ast.hpp"

namespace kwo_core {

// The inline list nested in an inline: the content of emphasis, strong and footnotes,
// the text of a link; null for the leaves.
inline const Inlines* nested_inlines(const Inline& node) {
    if (auto* e = std::get_if<Emphasis>(&node)) return &e->content;
    if (auto* s = std::get_if<Strong>(&node)) return &s->content;
    if (auto* f = std::get_if<Footnote>(&node)) return &f->content;
    if (auto* l = std::get_if<Link>(&node)) return &l->text;
    return nullptr;
}

// Calls `visit(inline)` for every inline in document order, a container before its
// content. The walk stops early when `visit` returns false.
template <class Visit>
void walk_inlines(const Inlines& inlines, Visit&& visit) {
    struct Frame {
        const Inlines* list;
        std::size_t next;
    };
    std::vector<Frame> stack;
    stack.push_back({&inlines, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.list->size()) {
            stack.pop_back();
            continue;
        }
        const Inline& node = (*top.list)[top.next++];
        if (!visit(node)) return;
        if (const Inlines* inner = nested_inlines(node); inner && !inner->empty()) {
            stack.push_back({inner, 0});
        }
    }
}

}  // namespace kwo_core
