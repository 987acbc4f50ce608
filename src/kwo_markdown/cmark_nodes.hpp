#pragma once
// The parser's nodes read in line: their kind, their neighbours and their texts, through
// the node layout that the parser's development files publish for its extensions. The
// library's soname carries its exact version, so the layout read here is the one of the
// library linked. Texts are read where they lie (no copy is made to end them with a NUL).
#include <string_view>
#include <utility>
#include <vector>

#include <cmark-gfm/node.h>

#include "event_tag.hpp"

namespace kwo_markdown::importer {

inline cmark_node* first_child(const cmark_node* node) { return node->first_child; }
inline cmark_node* next_sibling(const cmark_node* node) { return node->next; }
inline cmark_node* parent_of(const cmark_node* node) { return node->parent; }

inline std::string_view chunk_text(const cmark_chunk& chunk) {
    return {reinterpret_cast<const char*>(chunk.data), static_cast<std::size_t>(chunk.len)};
}

// The literal of a text, code, HTML or code block node.
inline std::string_view node_literal(const cmark_node* node) {
    return chunk_text(node->type == CMARK_NODE_CODE_BLOCK ? node->as.code.literal : node->as.literal);
}
inline std::string_view node_fence_info(const cmark_node* node) { return chunk_text(node->as.code.info); }
// The destination of a link or an image.
inline std::string_view node_url(const cmark_node* node) { return chunk_text(node->as.link.url); }
inline int heading_level(const cmark_node* node) { return node->as.heading.level; }
inline bool ordered_list(const cmark_node* node) { return node->as.list.list_type == CMARK_ORDERED_LIST; }
inline bool tight_list(const cmark_node* node) { return node->as.list.tight; }

// Whether a paragraph node sits directly in an item of a tight list.
inline bool in_tight_item(const cmark_node* paragraph) {
    const cmark_node* item = paragraph->parent;
    if (!item || item->type != CMARK_NODE_ITEM) return false;
    const cmark_node* list = item->parent;
    return list && tight_list(list);
}

// What a node is, in the words of the events (containers and leaves alike; a code
// block is a leaf of the tree but CodeBlock here). The table extension's node types are
// learnt as they are met.
class NodeKinds {
public:
    [[gnu::always_inline]] EventTag of(cmark_node* node) {
        switch (node->type) {
            case CMARK_NODE_TEXT: return EventTag::Text;
            case CMARK_NODE_CODE: return EventTag::InlineCode;
            case CMARK_NODE_HTML_INLINE: return EventTag::HtmlInline;
            case CMARK_NODE_HTML_BLOCK: return EventTag::Html;
            case CMARK_NODE_SOFTBREAK: return EventTag::SoftBreak;
            case CMARK_NODE_LINEBREAK: return EventTag::HardBreak;
            case CMARK_NODE_THEMATIC_BREAK: return EventTag::ThematicBreak;
            case CMARK_NODE_CODE_BLOCK: return EventTag::CodeBlock;
            case CMARK_NODE_PARAGRAPH: return EventTag::Paragraph;
            case CMARK_NODE_HEADING: return EventTag::Heading;
            case CMARK_NODE_EMPH: return EventTag::Emphasis;
            case CMARK_NODE_STRONG: return EventTag::Strong;
            case CMARK_NODE_LINK: return EventTag::Link;
            case CMARK_NODE_IMAGE: return EventTag::Image;
            case CMARK_NODE_BLOCK_QUOTE: return EventTag::BlockQuote;
            case CMARK_NODE_LIST: return EventTag::List;
            case CMARK_NODE_ITEM: return EventTag::Item;
            default: return container(node, static_cast<cmark_node_type>(node->type));
        }
    }
    // A container node's tag (Other for a leaf).
    EventTag container(cmark_node* node, cmark_node_type type);

private:
    EventTag cached_extension_tag(cmark_node* node, cmark_node_type type);
    std::vector<std::pair<int, EventTag>> extension_tags_;
};

}  // namespace kwo_markdown::importer
