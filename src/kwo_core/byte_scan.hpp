#pragma once
// Finding the next byte of a small set, sixteen bytes at a time: the scans of plain
// text (inline marks, characters that need escaping) spend most of their time here.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kwo_core {

// The offset of the first byte in [from, end) of `text` that is one of `Bytes`, or
// `end` when there is none.
template <char... Bytes>
std::size_t find_any_byte(std::string_view text, std::size_t from, std::size_t end) {
    const char* data = text.data();
    if constexpr (std::endian::native == std::endian::little) {
        using Block = unsigned char __attribute__((vector_size(16)));
        for (; from + 16 <= end; from += 16) {
            Block block;
            std::memcpy(&block, data + from, 16);
            // Each lane is all ones where the byte is in the set.
            auto hits = ((block == static_cast<unsigned char>(Bytes)) | ...);
            std::uint64_t low, high;
            std::memcpy(&low, &hits, 8);
            std::memcpy(&high, reinterpret_cast<const char*>(&hits) + 8, 8);
            if (low) return from + static_cast<std::size_t>(std::countr_zero(low)) / 8;
            if (high) return from + 8 + static_cast<std::size_t>(std::countr_zero(high)) / 8;
        }
    }
    for (; from < end; ++from) {
        char c = data[from];
        if (((c == Bytes) || ...)) return from;
    }
    return end;
}

}  // namespace kwo_core
