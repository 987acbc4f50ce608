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

// Plain runs are copied whole; most text holds no special character at all.
template <class Out>
void escape_into(Out& out, std::string_view text) {
    std::size_t run_start = 0;
    while (true) {
        std::size_t i = kwo_core::find_any_byte<'&', '<', '>', '"'>(text, run_start, text.size());
        out.append(text.data() + run_start, i - run_start);
        if (i == text.size()) return;
        out.append(kEntities[kEntityIndex[static_cast<unsigned char>(text[i])]]);
        run_start = i + 1;
    }
}

struct AppendTo {
    HtmlOut& out;
    void append(const char* p, std::size_t n) { out.put(p, n); }
    void append(std::string_view s) { out.put(s.data(), s.size()); }
};

}  // namespace

void append_escaped_html(std::string& out, std::string_view text) { escape_into(out, text); }

void append_escaped_html(HtmlOut& out, std::string_view text) {
    AppendTo to{out};
    escape_into(to, text);
}

}  // namespace kwo_html
