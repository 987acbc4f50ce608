#include "emit_escape.hpp"

namespace kwo_html {

namespace {

// The entity for a byte that needs one, or empty for a byte copied as it is.
std::string_view entity_for(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        default: return {};
    }
}

}  // namespace

void append_escaped_html(std::string& out, std::string_view text) {
    // Plain runs are copied whole; most text holds no special character at all.
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view entity = entity_for(text[i]);
        if (entity.empty()) continue;
        out.append(text.data() + run_start, i - run_start);
        out += entity;
        run_start = i + 1;
    }
    out.append(text.data() + run_start, text.size() - run_start);
}

}  // namespace kwo_html
