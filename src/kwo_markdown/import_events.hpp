#pragma once
// The Markdown event stream: cmark-gfm (GFM tables only) parses the whole text, and its
// node tree is replayed as one balanced stream of start, end and leaf events.
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "cmark_nodes.hpp"
#include "parser_arena.hpp"

namespace kwo_markdown::importer {

struct MarkdownEvent {
    EventPhase phase = EventPhase::Leaf;
    EventTag tag = EventTag::Other;
    // Text, code and HTML literals; link and image destinations; a code fence's info string.
    std::string_view text;
    int heading_level = 0;
    bool ordered = false;
    // Paragraphs: set when the paragraph sits directly in an item of a tight list.
    bool in_tight_item = false;
    // Containers of inlines, at their start: how many nodes they hold directly (what their
    // list of inlines usually comes to, so it is allocated once).
    std::size_t children = 0;
};

// The parser's tree of the whole text. Every parser object lives in the tree's arena and
// is released with it; the parser's allocations go to that arena while the tree lives,
// so trees on one thread must end in the reverse order of their start (as objects on the
// stack do).
class MarkdownTree {
public:
    explicit MarkdownTree(std::string_view source);
    MarkdownTree(const MarkdownTree&) = delete;
    MarkdownTree& operator=(const MarkdownTree&) = delete;
    cmark_node* root() const { return document_; }

private:
    ParserArena arena_;
    ArenaScope scope_;
    cmark_node* document_ = nullptr;  // in the arena
};

// Owns every parser object; they are all released when the stream is destroyed. The
// parser's allocations go to the stream's arena while it lives, so streams on one thread
// must end in the reverse order of their start (as objects on the stack do).
class MarkdownEventStream {
public:
    explicit MarkdownEventStream(std::string_view source);
    ~MarkdownEventStream();
    MarkdownEventStream(const MarkdownEventStream&) = delete;
    MarkdownEventStream& operator=(const MarkdownEventStream&) = delete;

    // Fills `event` with the next event; false once the stream is exhausted.
    bool next(MarkdownEvent& event);
    // How many blocks the parser found at the top level (what the document usually holds).
    std::size_t top_level_blocks() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kwo_markdown::importer
