// Replays cmark-gfm's node tree as a flat, balanced event stream. The walk gives, as
// cmark's iterator does, containers an enter and an exit and leaves a single enter; a
// code block is a leaf there, so it is replayed as start, one text event holding its
// literal, and end.
#include "import_events.hpp"

#include "../kwo_core/unicode.hpp"
#include "import_nesting.hpp"
#include "import_tables.hpp"
#include "parser_arena.hpp"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

namespace kwo_markdown::importer {

namespace {

std::string_view view_of(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// cmark-gfm registers extensions in a process-wide list without a lock, so the table
// extension is registered and found once; threads that import at the same time (the
// kwo command line) then only read it.
cmark_syntax_extension* table_extension() {
    static cmark_syntax_extension* const table = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return cmark_find_syntax_extension("table");
    }();
    return table;
}

// The parser, its tree and everything they hold live in the arena named by the
// thread's ArenaScope; they are released with it.
cmark_node* parse_whole_text(std::string_view source) {
    std::string markers_capped, columns_capped;
    std::string_view text = cap_container_markers(source, markers_capped);
    text = cap_table_columns(text, columns_capped);
    // Invalid UTF-8 (possible from callers other than Python) is replaced, so every
    // string in the tree stays valid UTF-8. The parser's own check runs line by line
    // and copies as it goes; text that is valid already (all text from Python) skips it.
    int options = CMARK_OPT_DEFAULT;
    if (!kwo_core::is_valid_utf8(text)) options |= CMARK_OPT_VALIDATE_UTF8;
    cmark_parser* parser = cmark_parser_new_with_mem(options, ParserArena::hooks());
    if (cmark_syntax_extension* table = table_extension()) {
        cmark_parser_attach_syntax_extension(parser, table);
    }
    cmark_parser_feed(parser, text.data(), text.size());
    return cmark_parser_finish(parser);
}

// The table extension's node types are assigned at run time; they are known by name.
EventTag extension_tag(cmark_node* node) {
    const char* name = cmark_node_get_type_string(node);
    if (!name) return EventTag::Other;
    if (std::strcmp(name, "table") == 0) return EventTag::Table;
    if (std::strcmp(name, "table_header") == 0) return EventTag::TableHead;
    if (std::strcmp(name, "table_row") == 0) return EventTag::TableRow;
    if (std::strcmp(name, "table_cell") == 0) return EventTag::TableCell;
    return EventTag::Other;
}

bool holds_inlines(EventTag tag) {
    switch (tag) {
        case EventTag::Paragraph:
        case EventTag::Heading:
        case EventTag::TableCell:
        case EventTag::Emphasis:
        case EventTag::Strong:
        case EventTag::Link: return true;
        default: return false;
    }
}

EventTag container_tag(cmark_node_type type) {
    switch (type) {
        case CMARK_NODE_PARAGRAPH: return EventTag::Paragraph;
        case CMARK_NODE_HEADING: return EventTag::Heading;
        case CMARK_NODE_BLOCK_QUOTE: return EventTag::BlockQuote;
        case CMARK_NODE_LIST: return EventTag::List;
        case CMARK_NODE_ITEM: return EventTag::Item;
        case CMARK_NODE_EMPH: return EventTag::Emphasis;
        case CMARK_NODE_STRONG: return EventTag::Strong;
        case CMARK_NODE_LINK: return EventTag::Link;
        case CMARK_NODE_IMAGE: return EventTag::Image;
        default: return EventTag::Other;
    }
}

std::size_t count_children(cmark_node* node) {
    std::size_t n = 0;
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) ++n;
    return n;
}

}  // namespace

EventTag NodeKinds::container(cmark_node* node, cmark_node_type type) {
    EventTag core = container_tag(type);
    if (core != EventTag::Other) return core;
    EventTag tag = cached_extension_tag(node, type);
    // Header and body rows share one node type; the header row is marked.
    if (tag == EventTag::TableHead || tag == EventTag::TableRow) {
        return cmark_gfm_extensions_get_table_row_is_header(node) ? EventTag::TableHead : EventTag::TableRow;
    }
    return tag;
}

EventTag NodeKinds::cached_extension_tag(cmark_node* node, cmark_node_type type) {
    for (const auto& [known, tag] : extension_tags_) {
        if (known == static_cast<int>(type)) return tag;
    }
    EventTag tag = extension_tag(node);
    extension_tags_.emplace_back(static_cast<int>(type), tag);
    return tag;
}

// The parser asks for about this many bytes per byte of text.
constexpr std::size_t kArenaBytesPerTextByte = 4;

struct MarkdownEventStream::Impl {
    explicit Impl(std::string_view source) : tree(source), document(tree.root()) {}

    MarkdownTree tree;
    cmark_node* document;
    // The walk: the node of the last event, whether that event entered it, and whether it
    // is a container (whose children come next). Null before the first event.
    cmark_node* current = nullptr;
    bool entering = false;
    bool in_container = false;
    NodeKinds kinds;
    // A code block still owes its text and end events.
    cmark_node* open_code_block = nullptr;
    bool code_block_text_sent = false;

    bool leaf(cmark_node* node, cmark_node_type type, MarkdownEvent& event) {
        event.phase = EventPhase::Leaf;
        switch (type) {
            case CMARK_NODE_TEXT: event.tag = EventTag::Text; break;
            case CMARK_NODE_CODE: event.tag = EventTag::InlineCode; break;
            case CMARK_NODE_HTML_INLINE: event.tag = EventTag::HtmlInline; break;
            case CMARK_NODE_HTML_BLOCK: event.tag = EventTag::Html; break;
            case CMARK_NODE_SOFTBREAK: event.tag = EventTag::SoftBreak; return true;
            case CMARK_NODE_LINEBREAK: event.tag = EventTag::HardBreak; return true;
            case CMARK_NODE_THEMATIC_BREAK: event.tag = EventTag::ThematicBreak; return true;
            case CMARK_NODE_CODE_BLOCK:
                open_code_block = node;
                code_block_text_sent = false;
                event.phase = EventPhase::Start;
                event.tag = EventTag::CodeBlock;
                event.text = view_of(cmark_node_get_fence_info(node));
                return true;
            default: return false;
        }
        event.text = view_of(cmark_node_get_literal(node));
        return true;
    }

    void continue_code_block(MarkdownEvent& event) {
        if (!code_block_text_sent) {
            event.phase = EventPhase::Leaf;
            event.tag = EventTag::Text;
            event.text = view_of(cmark_node_get_literal(open_code_block));
            code_block_text_sent = true;
        } else {
            event.phase = EventPhase::End;
            event.tag = EventTag::CodeBlock;
            open_code_block = nullptr;
        }
    }

    void container(cmark_node* node, cmark_node_type type, bool entering, MarkdownEvent& event) {
        event.phase = entering ? EventPhase::Start : EventPhase::End;
        event.tag = kinds.container(node, type);
        switch (event.tag) {
            case EventTag::Heading: event.heading_level = cmark_node_get_heading_level(node); break;
            case EventTag::List: event.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST; break;
            case EventTag::Link:
            case EventTag::Image: event.text = view_of(cmark_node_get_url(node)); break;
            case EventTag::Paragraph: event.in_tight_item = in_tight_item(node); break;
            default: break;
        }
        if (entering && holds_inlines(event.tag)) event.children = count_children(node);
    }

    bool next(MarkdownEvent& event) {
        event = MarkdownEvent{};
        if (open_code_block) {
            continue_code_block(event);
            return true;
        }
        for (;;) {
            if (!advance()) return false;
            auto type = cmark_node_get_type(current);
            in_container = false;
            if (entering && leaf(current, type, event)) return true;
            in_container = entering;
            // The root builder stands for the document.
            if (type == CMARK_NODE_DOCUMENT) {
                if (entering) continue;
                return false;
            }
            container(current, type, entering, event);
            return true;
        }
    }

    // Moves to the next node in document order, as the parser's iterator would: into a
    // container's children, then out of it; false once the document is left.
    bool advance() {
        if (!current) {
            current = document;
            entering = true;
            return true;
        }
        if (entering && in_container) {
            if (cmark_node* child = cmark_node_first_child(current)) {
                current = child;
                return true;
            }
            entering = false;  // an empty container ends at once
            return true;
        }
        if (current == document) return false;
        if (cmark_node* sibling = cmark_node_next(current)) {
            current = sibling;
            entering = true;
            return true;
        }
        current = cmark_node_parent(current);
        entering = false;
        return true;
    }
};

MarkdownTree::MarkdownTree(std::string_view source)
    : arena_(source.size() * kArenaBytesPerTextByte), scope_(arena_), document_(parse_whole_text(source)) {}

MarkdownEventStream::MarkdownEventStream(std::string_view source) : impl_(std::make_unique<Impl>(source)) {}

MarkdownEventStream::~MarkdownEventStream() = default;

// Reading a literal may allocate (the parser copies it out to end it with a NUL), from the
// arena of the stream's scope.
bool MarkdownEventStream::next(MarkdownEvent& event) { return impl_->next(event); }

std::size_t MarkdownEventStream::top_level_blocks() const { return count_children(impl_->document); }

}  // namespace kwo_markdown::importer
