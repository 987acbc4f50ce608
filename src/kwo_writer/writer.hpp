#pragma once
// The KWO writer: a document back to KWO source in one canonical layout, so that
// parsing the result gives the same document (apart from spans).
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_writer {

std::string render_kwo(const kwo_core::Document& doc);

}  // namespace kwo_writer
