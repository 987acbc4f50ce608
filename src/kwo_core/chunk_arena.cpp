#include "chunk_arena.hpp"

#include <cstdlib>
#include <limits>

namespace kwo_core {

namespace {

constexpr std::size_t kMinChunk = 4 * 1024;
constexpr std::size_t kMaxChunk = 4 * ChunkArena::kLargeBlock;

static_assert((ChunkArena::kAlign & (ChunkArena::kAlign - 1)) == 0, "the alignment is a power of two");

std::size_t round_up(std::size_t size) {
    return (size + ChunkArena::kAlign - 1) / ChunkArena::kAlign * ChunkArena::kAlign;
}

// Chunks of the largest size kept by the thread between arenas. Handed back to malloc
// at the end of every call, they would join the top of the heap, which is then returned
// to the system, and the next call would fault each of their pages in again.
class SpareChunks {
public:
    static constexpr std::size_t kKept = 8;

    ~SpareChunks() {
        for (std::size_t i = 0; i < count_; ++i) std::free(chunks_[i]);
    }
    void* take() { return count_ ? chunks_[--count_] : nullptr; }
    bool give(void* chunk) {
        if (count_ == kKept) return false;
        chunks_[count_++] = chunk;
        return true;
    }

private:
    void* chunks_[kKept] = {};
    std::size_t count_ = 0;
};

thread_local SpareChunks t_spares;

}  // namespace

ChunkArena::ChunkArena(std::size_t expected) : next_chunk_(kMinChunk) {
    while (next_chunk_ < kMaxChunk && next_chunk_ < expected) next_chunk_ *= 2;
}

ChunkArena::~ChunkArena() {
    for (const Chunk& chunk : chunks_) {
        if (!chunk.full || !t_spares.give(chunk.block)) std::free(chunk.block);
    }
}

bool ChunkArena::keep(void* chunk, bool full) {
    try {
        chunks_.push_back(Chunk{chunk, full});
        return true;
    } catch (...) {
        std::free(chunk);
        return false;
    }
}

void* ChunkArena::allocate_slow(std::size_t size) {
    if (size > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
    size = round_up(size);
    if (size > next_chunk_ / 4) {
        // A large block gets a chunk of its own; the current chunk stays in use.
        void* chunk = std::malloc(size);
        return chunk && keep(chunk, false) ? chunk : nullptr;
    }
    if (size > left_) {
        const bool full = next_chunk_ == kMaxChunk;
        void* chunk = full ? t_spares.take() : nullptr;
        if (!chunk) chunk = std::malloc(next_chunk_);
        if (!chunk || !keep(chunk, full)) return nullptr;
        next_ = static_cast<char*>(chunk);
        left_ = next_chunk_;
        if (next_chunk_ < kMaxChunk) next_chunk_ *= 2;
    }
    latest_ = next_;
    next_ += size;
    left_ -= size;
    return latest_;
}

bool ChunkArena::resize_latest(void* block, std::size_t old_size, std::size_t new_size) {
    if (!is_latest(block)) return false;
    old_size = round_up(old_size);
    new_size = round_up(new_size);
    if (new_size > old_size + left_) return false;
    left_ = left_ + old_size - new_size;
    next_ = latest_ + new_size;
    return true;
}

void ChunkArena::release_latest(void* block, std::size_t size) {
    if (!is_latest(block)) return;
    left_ += round_up(size);
    next_ = latest_;
    latest_ = nullptr;
}

}  // namespace kwo_core
