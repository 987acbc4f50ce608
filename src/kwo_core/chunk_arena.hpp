#pragma once
// Bump allocation for the C parsers under the importers: blocks are cut from chunks
// that start at a size fitted to the input and double up to 256 KB; a block larger
// than a quarter of the chunk size gets a chunk of its own. Everything is released
// with the arena, in one step; a few chunks of the largest size stay with the thread
// for its next arena. Called from C code: nothing throws, and a failed
// allocation gives null.
#include <cstddef>
#include <vector>

namespace kwo_core {

class ChunkArena {
public:
    // `expected`: a guess of the bytes that will be asked for in all.
    explicit ChunkArena(std::size_t expected);
    ~ChunkArena();
    ChunkArena(const ChunkArena&) = delete;
    ChunkArena& operator=(const ChunkArena&) = delete;

    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    // Blocks this large or larger never share a chunk, whatever the chunk size.
    static constexpr std::size_t kLargeBlock = 64 * 1024;

    // A block of `size` bytes aligned to kAlign, or null. Cut from the current chunk in
    // line; a new chunk or a block of its own is taken out of line.
    void* allocate(std::size_t size) {
        const std::size_t rounded = (size + kAlign - 1) & ~(kAlign - 1);
        if (rounded < size || rounded > left_ || rounded > next_chunk_ / 4) return allocate_slow(size);
        latest_ = next_;
        next_ += rounded;
        left_ -= rounded;
        return latest_;
    }
    // Whether `block` is the latest one cut from the shared chunk.
    bool is_latest(const void* block) const { return block && block == latest_; }
    // Grows or shrinks the latest block in place when its chunk has room.
    bool resize_latest(void* block, std::size_t old_size, std::size_t new_size);
    // Gives the latest block back, so that the next one is cut in its place.
    void release_latest(void* block, std::size_t size);

private:
    struct Chunk {
        void* block;
        bool full;  // of the largest size: given to the thread's spares at the end
    };
    void* allocate_slow(std::size_t size);
    bool keep(void* chunk, bool full);  // takes ownership; false (chunk freed) when that fails

    std::vector<Chunk> chunks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t next_chunk_;
    char* latest_ = nullptr;
};

}  // namespace kwo_core
