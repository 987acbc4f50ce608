#pragma once
// The JSON IR reader: JSON text to a Document, or the reader's message with its position.
#include <string>
#include <string_view>

#include "ast.hpp"
#include "result.hpp"

namespace kwo_core {

Result<Document, std::string> read_document_json(std::string_view text);

}  // namespace kwo_core
