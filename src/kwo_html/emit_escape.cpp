#include "emit_escape.hpp"

#include <array>
#include <cstdint>

namespace kwo_html {

namespace {

// Per byte: 0 for a byte copied as it is, else the index of its entity in kEntities.
constexpr std::array<std::uint8_t, 256> kEntityIndex = [] {
    std::array<std::uint8_t, 256> table{};
    table[static_cast<unsigned char>('&')] = 1;
    table[static_cast<unsigned char>('<')] = 2;
    table[static_cast<unsigned char>('>')] = 3;
    table[static_cast<unsigned char>('"')] = 4;
    return table;
}();

constexpr std::string_view kEntities[] = {"", "&amp;", "&lt;", "&gt;", "&quot;"};

}  // namespace

void append_escaped_html(std::string& out, std::string_view text) {
    // Plain runs are copied whole; most text holds no special character at all.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t run_start = 0;
    std::size_t i = 0;
    while (true) {
        while (i < size && kEntityIndex[bytes[i]] == 0) ++i;
        out.append(text.data() + run_start, i - run_start);
        if (i == size) return;
        out.append(kEntities[kEntityIndex[bytes[i]]]);
        run_start = ++i;
    }
}

}  // namespace kwo_html
