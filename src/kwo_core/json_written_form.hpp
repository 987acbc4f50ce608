#pragma once
// The JSON IR in the exact form the writer writes it (members in the writer's order,
// "type" first, no unknown or repeated members, optional media metadata omitted
// rather than null), read straight into the tree without buffering any value.
// Anything else is refused, with no message: the full reader then reads the text and
// gives the answer, tree or error. So for every text this reader accepts, the full
// reader builds the same tree.
#include <string_view>

#include "ast.hpp"

namespace kwo_core::json {

// True with `out` filled when the text is in the written form; false otherwise (`out`
// then holds a partial tree to discard).
bool read_written_form(std::string_view text, Document& out);

}  // namespace kwo_core::json
