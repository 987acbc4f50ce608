#pragma once
// A walk over inline content in document order that keeps its own stack, so that
// deeply nested emphasis or links cannot exhaust the call stack.
#include <cstddef>
#include <string>
#include <vector>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

// `Style` writes one inline: `open(out, node)` appends what stands before the
// node's nested content (or the whole node when it has none) and returns that
// nested content or nullptr; `close(out, node)` appends what follows it.
template <class Style>
void walk_inlines(std::string& out, const kwo_core::Inline* first, std::size_t count,
                  const Style& style) {
    struct Frame {
        const kwo_core::Inline* next;
        const kwo_core::Inline* end;
        const kwo_core::Inline* owner;
    };
    std::vector<Frame> stack{{first, first + count, nullptr}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.end) {
            const kwo_core::Inline* owner = top.owner;
            stack.pop_back();
            if (owner) style.close(out, *owner);
            continue;
        }
        const kwo_core::Inline& node = *top.next++;
        if (const kwo_core::Inlines* inner = style.open(out, node))
            stack.push_back({inner->data(), inner->data() + inner->size(), &node});
    }
}

template <class Style>
void walk_inlines(std::string& out, const kwo_core::Inlines& inlines, const Style& style) {
    walk_inlines(out, inlines.data(), inlines.size(), style);
}

}  // namespace kwo_skill
