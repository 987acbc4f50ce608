#pragma once
// The JSON IR reader: JSON text to a Document, or the reader's message with its position.
#include <string>
#include <string_view>

#include "ast.hpp"
#include "result.hpp"

namespace kwo_core {

Result<Document, std::string> read_document_json(std::string_view text);
// The same without the one-pass path for the writer's own form: every text through the
// reader that accepts any member order and places every error (tests compare the two).
Result<Document, std::string> read_document_json_full(std::string_view text);

}  // namespace kwo_core
