/*
 * Three ImportState members that depend on each other. metadata() is called first and looks at the
 * leading top-level blocks to find the title. Any HTML blocks it reads on the way are kept in
 * html_ahead_, in document order. html_blocks() later hands those same results back as the walker
 * reaches those nodes, so each HTML block is read by the HTML importer only once. plain_text()
 * gives the flat text used for titles and image alts.
 */
#include "import_walk.hpp"

#include "../kwo_core/text.hpp"

namespace kwo_markdown::importer {

using namespace kwo_core;

Blocks ImportState::html_blocks(cmark_node* node) {
    // Only leading top-level HTML blocks are held ahead, in document order, and the walker reaches
    // them in that order, so checking the next entry is enough. Each entry is moved out once.
    if (next_ahead_ < html_ahead_.size() && html_ahead_[next_ahead_].first == node) {
        return std::move(html_ahead_[next_ahead_++].second);
    }
    return html_block_content(node_literal(node));
}

std::string ImportState::plain_text(cmark_node* top) {
    std::string text;
    auto enter = [&](cmark_node* node) {
        // Returning true for `top` itself means the walk descends into it, so only its children
        // give text.
        if (node == top) return true;
        switch (kinds.of(node)) {
            case EventTag::Text:
            case EventTag::InlineCode: text += node_literal(node); return false;
            case EventTag::SoftBreak:
            case EventTag::HardBreak: text += ' '; return false;
            case EventTag::HtmlInline: {
                const InlineTag& tag = inline_tag(node_literal(node));
                // Only a tag that stands for inlines adds text; opening and closing tags add
                // nothing, and the text between them is reached as sibling nodes.
                if (tag.action == InlineTagAction::Insert) append_inlines_text(text, tag.inlines, TextStyle::Plain);
                return false;
            }
            default: return true;
        }
    };
    walk(top, enter, [](cmark_node*) {});
    return text;
}

// The title rule: a non-empty level-1 heading before every other top-level block. HTML
// blocks that give no block (comments) do not count.
StringMap ImportState::metadata() {
    StringMap map;
    for (cmark_node* node = first_child(document_); node; node = next_sibling(node)) {
        EventTag tag = kinds.of(node);
        if (tag == EventTag::Html) {
            Blocks blocks = html_block_content(node_literal(node));
            bool gives_blocks = !blocks.empty();
            html_ahead_.emplace_back(node, std::move(blocks));
            // An HTML block that gives blocks ends the search with no title. A comment block gives
            // none and is passed over.
            if (gives_blocks) break;
            continue;
        }
        if (tag == EventTag::Heading && heading_level(node) == 1) {
            std::string title = plain_text(node);
            // An empty heading leaves title_node_ null, so the walker emits it as an ordinary
            // section.
            if (!title.empty()) {
                map["title"] = std::move(title);
                title_node_ = node;
            }
        }
        // Every other block the parser makes at the top level is a block of the document.
        break;
    }
    map["_kwo_source_format"] = "markdown";
    map["_kwo_import_mode"] = "generic";
    return map;
}

}  // namespace kwo_markdown::importer
