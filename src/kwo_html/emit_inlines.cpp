#include "emit_inlines.hpp"

#include "../kwo_core/cursor.hpp"
#include "emit_escape.hpp"
#include "emit_url.hpp"

namespace kwo_html {

using namespace kwo_core;

namespace {

bool all_leaves(const Inlines& list) {
    for (const Inline& node : list)
        if (child_inlines(node)) return false;
    return true;
}

}  // namespace

void InlineWriter::write(const Inlines& inlines) {
    // Leaves, most of the nodes, are written as they come, and so are containers that
    // hold leaves only (most of the rest); a cursor walks any deeper container.
    for (const Inline& node : inlines) {
        if (const Text* text = std::get_if<Text>(&node)) {  // the most common, without a call
            append_escaped_html(out_, text->text);
            continue;
        }
        const Inlines* children = child_inlines(node);
        if (!children) {
            open(node);
        } else if (all_leaves(*children)) {
            open(node);
            for (const Inline& child : *children) open(child);
            close(node);
        } else {
            for (InlineCursor cursor(InlineTree::Run{&node, 1}); cursor.next();) {
                if (cursor.entering()) open(*cursor.node());
                else close(*cursor.node());
            }
        }
    }
}

void InlineWriter::close(const Inline& node) {
    switch (node.index()) {
        case kInlineIndex<Emphasis>: out_ += "</em>"; break;
        case kInlineIndex<Strong>: out_ += "</strong>"; break;
        case kInlineIndex<Link>: out_ += "</a>"; break;
        default: out_ += "</sup>"; break;  // a footnote
    }
}

// A new inline kind needs its case below.
static_assert(std::variant_size_v<InlineVariant> == 10);

void InlineWriter::open(const Inline& node) {
    switch (node.index()) {
        case kInlineIndex<Text>: append_escaped_html(out_, std::get_if<Text>(&node)->text); break;
        case kInlineIndex<Emphasis>: out_ += "<em>"; break;
        case kInlineIndex<Strong>: out_ += "<strong>"; break;
        case kInlineIndex<InlineCode>:
            out_ += "<code>";
            append_escaped_html(out_, std::get_if<InlineCode>(&node)->code);
            out_ += "</code>";
            break;
        case kInlineIndex<Link>:
            out_ += "<a href=\"";
            append_escaped_html(out_, safe_url(std::get_if<Link>(&node)->url));
            out_ += "\">";
            break;
        case kInlineIndex<Image>: {
            const auto& image = *std::get_if<Image>(&node);
            out_ += "<img src=\"";
            append_escaped_html(out_, safe_url(image.src));
            out_ += "\" alt=\"";
            append_escaped_html(out_, image.alt);
            out_ += "\">";
            break;
        }
        case kInlineIndex<Reference>: {
            // The target is both the fragment and the visible text.
            const auto& target = std::get_if<Reference>(&node)->target;
            out_ += "<a class=\"kwo-ref\" href=\"#";
            append_escaped_html(out_, target);
            out_ += "\">";
            append_escaped_html(out_, target);
            out_ += "</a>";
            break;
        }
        case kInlineIndex<Footnote>: out_ += "<sup class=\"kwo-footnote\">"; break;
        case kInlineIndex<SoftBreak>: out_ += '\n'; break;
        default: out_ += "<br>\n"; break;  // a hard break
    }
}

}  // namespace kwo_html
