#pragma once
// Attribute lists «[id, key=value, key='quoted value']» and metadata lines.
#include <string>
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_writer {

// One entry of an attribute list, in the order written.
struct AttrEntry {
    std::string_view key;
    std::string_view value;
};

// Appends «[...]» for the id and the entries (nothing when there are none). A value
// is quoted only when trimming or unquoting would change it.
void append_attr_list(std::string& out, const std::optional<std::string>& id,
                      const std::vector<AttrEntry>& entries);
void append_attrs(std::string& out, const kwo_core::Attrs& attrs);

// Whether «#key: value» reads back as this metadata entry's key.
bool is_metadata_key(std::string_view key);

}  // namespace kwo_writer
