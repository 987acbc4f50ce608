#pragma once
// The Markdown parser's tree: cmark-gfm (GFM tables only) parses the whole text.
#include <string_view>

#include "cmark_nodes.hpp"
#include "parser_arena.hpp"

namespace kwo_markdown::importer {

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

}  // namespace kwo_markdown::importer
