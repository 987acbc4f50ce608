#include "parser_arena.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

namespace kwo_markdown::importer {

namespace {

constexpr std::size_t kMinChunk = 4 * 1024;
constexpr std::size_t kMaxChunk = 256 * 1024;
constexpr std::size_t kAlign = alignof(std::max_align_t);

thread_local ParserArena* current = nullptr;

std::size_t round_up(std::size_t size) { return (size + kAlign - 1) / kAlign * kAlign; }

// The parser has no way to hear of a failed allocation; its own allocator stops the
// process then, and so does this one.
void* or_abort(void* block) {
    if (!block) std::abort();
    return block;
}

void* hook_calloc(std::size_t count, std::size_t size) {
    if (size && count > std::numeric_limits<std::size_t>::max() / size) std::abort();
    void* block = or_abort(current->allocate(count * size));
    std::memset(block, 0, count * size);
    return block;
}

void* hook_realloc(void* block, std::size_t size) { return or_abort(current->reallocate(block, size)); }

void hook_free(void* block) { current->release(block); }

cmark_mem g_hooks = {hook_calloc, hook_realloc, hook_free};

}  // namespace

// Each block carries its size, and which own chunk holds it (0 when it was cut from a
// shared chunk), so that it can grow.
struct ParserArena::Header {
    std::size_t size;
    std::size_t own;  // index into chunks_ plus one
};

ParserArena::ParserArena(std::size_t expected) : next_chunk_(kMinChunk) {
    while (next_chunk_ < kMaxChunk && next_chunk_ < expected) next_chunk_ *= 2;
}

ParserArena::~ParserArena() {
    for (void* chunk : chunks_) std::free(chunk);
}

cmark_mem* ParserArena::hooks() { return &g_hooks; }

void* ParserArena::allocate(std::size_t size) {
    if (size > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
    const std::size_t total = round_up(sizeof(Header)) + round_up(size);
    void* block = total > next_chunk_ / 4 ? own_chunk(total) : from_chunk(total);
    if (!block) return nullptr;
    static_cast<Header*>(block)->size = size;
    return static_cast<char*>(block) + round_up(sizeof(Header));
}

void* ParserArena::from_chunk(std::size_t total) {
    if (total > left_) {
        void* chunk = std::malloc(next_chunk_);
        if (!chunk) return nullptr;
        try {
            chunks_.push_back(chunk);
        } catch (...) {
            std::free(chunk);
            return nullptr;
        }
        next_ = static_cast<char*>(chunk);
        left_ = next_chunk_;
        if (next_chunk_ < kMaxChunk) next_chunk_ *= 2;
    }
    last_ = next_;
    next_ += total;
    left_ -= total;
    static_cast<Header*>(static_cast<void*>(last_))->own = 0;
    return last_;
}

void* ParserArena::own_chunk(std::size_t total) {
    void* chunk = std::malloc(total);
    if (!chunk) return nullptr;
    try {
        chunks_.push_back(chunk);
    } catch (...) {
        std::free(chunk);
        return nullptr;
    }
    static_cast<Header*>(chunk)->own = chunks_.size();
    return chunk;
}

void* ParserArena::reallocate(void* block, std::size_t size) {
    if (!block) return allocate(size);
    char* start = static_cast<char*>(block) - round_up(sizeof(Header));
    auto* header = static_cast<Header*>(static_cast<void*>(start));
    const std::size_t old_total = round_up(sizeof(Header)) + round_up(header->size);
    const std::size_t new_total = round_up(sizeof(Header)) + round_up(size);
    if (header->own) {
        void*& chunk = chunks_[header->own - 1];
        void* grown = std::realloc(chunk, new_total);
        if (!grown) return nullptr;
        chunk = grown;
        static_cast<Header*>(grown)->size = size;
        return static_cast<char*>(grown) + round_up(sizeof(Header));
    }
    // The latest block of the current chunk grows in place while the chunk has room.
    if (start == last_ && new_total <= old_total + left_) {
        left_ = left_ + old_total - new_total;
        next_ = start + new_total;
        header->size = size;
        return block;
    }
    void* moved = allocate(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, header->size < size ? header->size : size);
    return moved;
}

// A block of its own chunk is given back at once, a shared one only when it is the latest
// one cut; the rest goes with the arena.
void ParserArena::release(void* block) {
    if (!block) return;
    char* start = static_cast<char*>(block) - round_up(sizeof(Header));
    auto* header = static_cast<Header*>(static_cast<void*>(start));
    if (const std::size_t own = header->own) {
        std::free(chunks_[own - 1]);
        chunks_[own - 1] = nullptr;
        return;
    }
    if (start != last_) return;
    const std::size_t total = round_up(sizeof(Header)) + round_up(header->size);
    left_ += total;
    next_ = start;
    last_ = nullptr;
}

ArenaScope::ArenaScope(ParserArena& arena) : previous_(current) { current = &arena; }

ArenaScope::~ArenaScope() { current = previous_; }

}  // namespace kwo_markdown::importer
