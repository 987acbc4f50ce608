#include "emit_escape.hpp"

#include <array>
#include <cstdint>

#include "../kwo_core/byte_scan.hpp"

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
    std::size_t run_start = 0;
    while (true) {
        std::size_t i = kwo_core::find_any_byte<'&', '<', '>', '"'>(text, run_start, text.size());
        out.append(text.data() + run_start, i - run_start);
        if (i == text.size()) return;
        out.append(kEntities[kEntityIndex[static_cast<unsigned char>(text[i])]]);
        run_start = i + 1;
    }
}

}  // namespace kwo_html
