/*
 * Maps byte offsets to 1-based line and code-point column positions and renders source excerpts.
 * locate sorts the indexes of the offsets and walks the source once, so each offset costs only the
 * bytes since the previous one. excerpt_of copies a byte range, turning newlines and tabs into
 * spaces, dropping carriage returns and writing control or invisible characters as <U+hex>.
 */
#include "positions.hpp"

#include <algorithm>
#include <numeric>

#include "kwo_core/unicode.hpp"

namespace kwo_audit {

std::vector<Position> locate(std::string_view source, const std::vector<std::uint64_t>& offsets) {
    std::vector<std::size_t> order(offsets.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
    std::vector<Position> out(offsets.size());
    Position here;
    std::size_t pos = 0;
    for (std::size_t index : order) {
        const std::size_t target = std::min<std::uint64_t>(offsets[index], source.size());
        for (; pos < target; ++pos) {
            const auto c = static_cast<unsigned char>(source[pos]);
            if (c == '\n') {
                ++here.line;
                here.column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++here.column;
            }
        }
        out[index] = here;
    }
    return out;
}

namespace {

bool shown_as_code(char32_t cp) {
    return cp < 0x20 || cp == 0x7F || !kwo_core::is_printable(cp) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           (cp >= 0xE0000 && cp <= 0xE01EF) || cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0xAD;
}

}  // namespace

// The 160-byte limit is checked before each character, so the output can end up to one character's
// encoding past it before "..." is added. Hex uses at least four digits: U+200B is written
// "<U+200B>" and U+E0041 "<U+E0041>".
std::string excerpt_of(std::string_view source, std::size_t begin, std::size_t end) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    end = std::min(end, source.size());
    std::size_t shown = 0;
    for (std::size_t pos = begin; pos < end;) {
        if (out.size() >= 160) {
            out += "...";
            break;
        }
        std::size_t len = 1;
        const char32_t cp = kwo_core::decode_utf8(source, pos, len);
        if (cp == '\n' || cp == '\t') {
            out += ' ';
        } else if (shown_as_code(cp) && cp != '\r') {
            out += "<U+";
            std::string hex;
            for (char32_t v = cp; v || hex.size() < 4; v >>= 4) hex.insert(hex.begin(), kHex[v & 15]);
            out += hex + ">";
        } else if (cp != '\r') {
            out.append(source.substr(pos, len));
        }
        pos += len;
        ++shown;
    }
    return out;
}

}  // namespace kwo_audit
