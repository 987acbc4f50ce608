// cmark-gfm's tree of the whole text (GFM tables only), and the kinds of its nodes.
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

MarkdownTree::MarkdownTree(std::string_view source)
    : arena_(source.size() * kArenaBytesPerTextByte), scope_(arena_), document_(parse_whole_text(source)) {}

}  // namespace kwo_markdown::importer
