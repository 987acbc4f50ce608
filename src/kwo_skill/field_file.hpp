#pragma once
// The text layout that key and signature files share: a first line naming the kind
// of file, then one "name: value" line per field in a fixed order. Lines end with a
// line feed (a carriage return before it is dropped); the last line feed may be
// missing; only empty lines may follow the last field.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/result.hpp"

namespace kwo_skill {

// The first line of a file ("" when the text is empty).
std::string_view first_line(std::string_view text);

// The values of `names`, in order, when the text holds exactly the header line
// and those fields; otherwise the reason, such as "line 3 should start with 'key id: '".
kwo_core::Result<std::vector<std::string_view>, std::string> read_fields(
    std::string_view text, std::span<const std::string_view> names);

// Appends "name: value" and a line feed.
void write_field(std::string& out, std::string_view name, std::string_view value);

}  // namespace kwo_skill
