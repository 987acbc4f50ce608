#pragma once
// The JSON IR writer: a Document or a single Block as pretty JSON.
#include <string>

#include "ast.hpp"

namespace kwo_core {

std::string write_document_json(const Document& doc);
std::string write_block_json(const Block& block);
// Appends to an existing buffer (the output of one call is built in one buffer).
void append_document_json(std::string& out, const Document& doc);

}  // namespace kwo_core
