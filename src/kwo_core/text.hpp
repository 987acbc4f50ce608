#pragma once
// Text of inline content in the styles the library writes: a style says what stands
// before and after each inline, and whether a container's content is written at all. One
// walk (the inline cursor) serves every style, so any depth of nesting is safe.
#include <string>
#include <variant>

#include "ast.hpp"
#include "cursor.hpp"

namespace kwo_core {

// A style has `bool open(out, node)`, which writes what stands before a node (or the whole
// of a leaf) and says whether a container's content follows, and `close(out, node)`,
// which writes what follows a container's content. This base writes containers as their
// bare content.
struct InlineStyleBase {
    template <class Node>
    void close(std::string&, const Node&) const {}
};

template <class Style>
void append_styled_inlines(std::string& out, InlineCursor cursor, const Style& style) {
    while (cursor.next()) {
        const auto& node = static_cast<const InlineVariant&>(*cursor.node());
        if (!cursor.entering()) {
            std::visit([&](const auto& n) { style.close(out, n); }, node);
        } else if (!std::visit([&](const auto& n) { return style.open(out, n); }, node)) {
            cursor.skip_subtree();
        }
    }
}

template <class Style>
void append_styled_inlines(std::string& out, const Inlines& inlines, const Style& style) {
    append_styled_inlines(out, InlineCursor(inlines), style);
}

// An image in the Markdown form "![alt](src)", which several styles write.
void append_markdown_image(std::string& out, const Image& image);

// The two styles of the renderers and analyses: Plain (the readable text: link text,
// image alt, no footnotes, breaks as spaces) and Markdown (the Markdown forms).
enum class TextStyle { Plain, Markdown };

std::string inlines_to_text(const Inlines& inlines, TextStyle style);
void append_inlines_text(std::string& out, const Inlines& inlines, TextStyle style);

// The plain text that lint reads from inlines: text and code as written, containers by
// their content (footnotes included), link text without the address, breaks as one
// space, images and references as nothing.
std::string inlines_to_lint_text(const Inlines& inlines);

}  // namespace kwo_core
