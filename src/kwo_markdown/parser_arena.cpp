#include "parser_arena.hpp"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace kwo_markdown::importer {

namespace {

thread_local ParserArena* current = nullptr;

// The parser has no way to hear of a failed allocation; its own allocator stops the
// process then, and so does this one.
void* or_abort(void* block) {
    if (!block) std::abort();
    return block;
}

void* hook_calloc(std::size_t count, std::size_t size) {
    std::size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes)) std::abort();
    void* block = or_abort(current->allocate(bytes));
    std::memset(block, 0, bytes);
    return block;
}

void* hook_realloc(void* block, std::size_t size) { return or_abort(current->reallocate(block, size)); }

void hook_free(void* block) { current->release(block); }

cmark_mem g_hooks = {hook_calloc, hook_realloc, hook_free};

}  // namespace

ParserArena::~ParserArena() {
    for (void* block : large_) std::free(block);
}

cmark_mem* ParserArena::hooks() { return &g_hooks; }

ParserArena::Header* ParserArena::header_of(void* block) {
    static_assert(sizeof(Header) % kwo_core::ChunkArena::kAlign == 0,
                  "blocks after the header keep the arena's alignment");
    return static_cast<Header*>(block) - 1;
}

void* ParserArena::allocate_large(std::size_t size) {
    if (size > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (!header) return nullptr;
    try {
        large_.push_back(header);
    } catch (...) {
        std::free(header);
        return nullptr;
    }
    header->large = large_.size();
    header->size = size;
    return header + 1;
}

void* ParserArena::reallocate(void* block, std::size_t size) {
    if (!block) return allocate(size);
    Header* header = header_of(block);
    if (const std::size_t large = header->large) {
        if (size > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
        auto* grown = static_cast<Header*>(std::realloc(large_[large - 1], sizeof(Header) + size));
        if (!grown) return nullptr;
        large_[large - 1] = grown;
        grown->size = size;
        return grown + 1;
    }
    // The latest block of the shared chunk grows in place while the chunk has room.
    if (blocks_.resize_latest(header, sizeof(Header) + header->size, sizeof(Header) + size)) {
        header->size = size;
        return block;
    }
    void* moved = allocate(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, header->size < size ? header->size : size);
    return moved;
}

// A large block is freed at once, a shared one given back when it is the latest cut; the
// rest goes with the arena.
void ParserArena::release(void* block) {
    if (!block) return;
    Header* header = header_of(block);
    if (const std::size_t large = header->large) {
        std::free(large_[large - 1]);
        large_[large - 1] = nullptr;
        return;
    }
    blocks_.release_latest(header, sizeof(Header) + header->size);
}

ArenaScope::ArenaScope(ParserArena& arena) : previous_(current) { current = &arena; }

ArenaScope::~ArenaScope() { current = previous_; }

}  // namespace kwo_markdown::importer
