#pragma once
// An arena for the Markdown parser: every node, buffer and literal of one parse comes
// from it, and the whole tree is released in one step with it, never node by node.
// The parser's allocator hooks take no context, so the arena in use is the one named by
// the innermost ArenaScope on the calling thread; each thread parses with its own.
#include <cstddef>
#include <vector>

#include <cmark-gfm.h>

#include "../kwo_core/chunk_arena.hpp"

namespace kwo_markdown::importer {

class ParserArena {
public:
    explicit ParserArena(std::size_t expected) : blocks_(expected) {}
    ~ParserArena();
    ParserArena(const ParserArena&) = delete;
    ParserArena& operator=(const ParserArena&) = delete;

    // The hooks to hand to the parser; valid while an ArenaScope for this arena is open.
    static cmark_mem* hooks();

    // Null when memory runs out. Most blocks are small: they are cut in line.
    void* allocate(std::size_t size) {
        if (size >= kwo_core::ChunkArena::kLargeBlock - sizeof(Header)) return allocate_large(size);
        auto* header = static_cast<Header*>(blocks_.allocate(sizeof(Header) + size));
        if (!header) return nullptr;
        header->size = size;
        header->large = 0;
        return header + 1;
    }
    void* reallocate(void* block, std::size_t size);
    void release(void* block);

private:
    // Each block carries its size, and where a large one is kept, so that it can grow.
    struct Header {
        std::size_t size;
        std::size_t large;  // index into large_ plus one; 0 for a block of a shared chunk
    };
    static Header* header_of(void* block);
    void* allocate_large(std::size_t size);

    kwo_core::ChunkArena blocks_;
    // Large blocks (long lines, big code blocks) are the parser's growing buffers: they
    // are reallocated and freed for real.
    std::vector<void*> large_;
};

// Names `arena` as the one the parser's hooks use on this thread, until the scope ends.
class ArenaScope {
public:
    explicit ArenaScope(ParserArena& arena);
    ~ArenaScope();
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;

private:
    ParserArena* previous_;
};

}  // namespace kwo_markdown::importer
