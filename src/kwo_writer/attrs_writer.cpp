#include "attrs_writer.hpp"

#include "../kwo_core/unicode.hpp"

namespace kwo_writer {

namespace {

using kwo_core::decode_utf8;
using kwo_core::is_white_space;

bool has_edge_space(std::string_view text) {
    return !text.empty() && kwo_core::trim(text).size() != text.size();
}

bool looks_quoted(std::string_view text) {
    return text.size() >= 2 && (text[0] == '\'' || text[0] == '"') && text.back() == text[0];
}

// "," splits an attribute list and "]" ends it: neither has a spelling inside one,
// so they are left out (a limit of the syntax); a line feed becomes a space.
void append_attr_text(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '\n') out.push_back(' ');
        else if (c != ',' && c != ']') out.push_back(c);
    }
}

void append_value(std::string& out, std::string_view value) {
    bool quote = has_edge_space(value) || looks_quoted(value);
    if (quote) out.push_back('\'');
    append_attr_text(out, value);
    if (quote) out.push_back('\'');
}

// A key is cut at its first "=" and trimmed: such characters have no spelling.
void append_key(std::string& out, std::string_view key) {
    std::string kept;
    for (char c : key)
        if (c != '=') kept.push_back(c);
    append_attr_text(out, kwo_core::trim(kept));
}

}  // namespace

void append_attr_list(std::string& out, const std::optional<std::string>& id,
                      const std::vector<AttrEntry>& entries) {
    if (!id && entries.empty()) return;
    out.push_back('[');
    bool first = true;
    if (id) {
        // A bare first entry is the id, unless it holds "=" or is empty.
        if (id->empty() || id->find('=') != std::string::npos) out.append("id=");
        append_value(out, *id);
        first = false;
    }
    for (const AttrEntry& entry : entries) {
        if (!first) out.append(", ");
        first = false;
        append_key(out, entry.key);
        out.push_back('=');
        append_value(out, entry.value);
    }
    out.push_back(']');
}

void append_attrs(std::string& out, const kwo_core::Attrs& attrs) {
    std::vector<AttrEntry> entries;
    entries.reserve(attrs.pairs.size());
    for (const auto& [key, value] : attrs.pairs) entries.push_back({key, value});
    append_attr_list(out, attrs.id, entries);
}

bool is_metadata_key(std::string_view key) {
    if (key.empty()) return false;
    for (std::size_t pos = 0; pos < key.size();) {
        std::size_t len;
        if (!kwo_core::is_word_char(decode_utf8(key, pos, len))) return false;
        pos += len;
    }
    return true;
}

}  // namespace kwo_writer
