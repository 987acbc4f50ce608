#include "attrs.hpp"

#include "../kwo_core/unicode.hpp"

namespace kwo_parser {

namespace {

using kwo_core::trim;

// Matching single or double quotes around a value of two or more characters go;
// there are no escapes.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2) {
        char first = value.front();
        if ((first == '\'' || first == '"') && value.back() == first) {
            return value.substr(1, value.size() - 2);
        }
    }
    return value;
}

void apply_segment(kwo_core::Attrs& attrs, std::string_view segment, bool first) {
    std::size_t equals = segment.find('=');
    if (equals == std::string_view::npos) {
        // A bare entry names the block, but only in first place.
        if (first) attrs.id = std::string(unquote(segment));
        return;
    }
    std::string_view key = trim(segment.substr(0, equals));
    std::string_view value = unquote(trim(segment.substr(equals + 1)));
    if (key == "id") {
        attrs.id = std::string(value);
    } else {
        attrs.pairs.insert_or_assign(std::string(key), std::string(value));
    }
}

}  // namespace

kwo_core::Attrs parse_attrs(std::string_view text) {
    kwo_core::Attrs attrs;
    text = trim(text);
    if (text.empty()) return attrs;
    // Every comma splits; quotes do not protect it.
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        std::size_t comma = text.find(',', start);
        std::size_t stop = comma == std::string_view::npos ? text.size() : comma;
        apply_segment(attrs, trim(text.substr(start, stop - start)), first);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return attrs;
}

}  // namespace kwo_parser
