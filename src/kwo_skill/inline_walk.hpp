#pragma once
// A walk over inline content in document order that keeps its own stack, so that
// deeply nested emphasis or links cannot exhaust the call stack.
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

// What the skill text forms share: text and references as written, breaks as a
// space or a line feed, emphasis, strong and footnotes as their bare content.
// A style derives from it (with `using TextStyleBase::open;`) and adds `open` for
// code, links and images, and `close` for links.
struct TextStyleBase {
    using Inlines = kwo_core::Inlines;
    // Appends what stands before the nested content (or the whole node when it has
    // none) and returns that nested content or nullptr.
    const Inlines* open(std::string& out, const kwo_core::Text& n) const { out += n.text; return nullptr; }
    const Inlines* open(std::string& out, const kwo_core::Reference& n) const { out += n.target; return nullptr; }
    const Inlines* open(std::string& out, const kwo_core::SoftBreak&) const { out += ' '; return nullptr; }
    const Inlines* open(std::string& out, const kwo_core::HardBreak&) const { out += '\n'; return nullptr; }
    const Inlines* open(std::string&, const kwo_core::Emphasis& n) const { return &n.content; }
    const Inlines* open(std::string&, const kwo_core::Strong& n) const { return &n.content; }
    const Inlines* open(std::string&, const kwo_core::Footnote& n) const { return &n.content; }
    // Appends what follows a link's text.
    void close(std::string&, const kwo_core::Link&) const {}
};

template <class Style>
void walk_inlines(std::string& out, const kwo_core::Inline* first, std::size_t count,
                  const Style& style) {
    struct Frame {
        const kwo_core::Inline* next;
        const kwo_core::Inline* end;
        const kwo_core::Link* link;  // the link whose text this frame walks, if any
    };
    std::vector<Frame> stack{{first, first + count, nullptr}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.end) {
            const kwo_core::Link* link = top.link;
            stack.pop_back();
            if (link) style.close(out, *link);
            continue;
        }
        const kwo_core::Inline& node = *top.next++;
        const kwo_core::Inlines* inner = std::visit(
            [&](const auto& n) { return style.open(out, n); },
            static_cast<const kwo_core::InlineVariant&>(node));
        if (inner)
            stack.push_back({inner->data(), inner->data() + inner->size(),
                             std::get_if<kwo_core::Link>(&node)});
    }
}

template <class Style>
void walk_inlines(std::string& out, const kwo_core::Inlines& inlines, const Style& style) {
    walk_inlines(out, inlines.data(), inlines.size(), style);
}

}  // namespace kwo_skill
