#pragma once
// The JSON IR writer: a Document or a single Block as pretty JSON.
#include <string>

#include "ast.hpp"

namespace kwo_core {

std::string write_document_json(const Document& doc);

// The JSON of a document sized before it is written, so that it can go straight into
// a buffer the caller allocates (a Python str): its exact size in bytes, and whether
// every byte is ASCII.
struct JsonSize {
    std::size_t bytes = 0;
    bool ascii = true;
};
JsonSize measure_document_json(const Document& doc);
// Writes the JSON into `out`, which holds the measured size; false (and a partial
// buffer) when the sizes differ.
bool write_document_json(const Document& doc, char* out, std::size_t size);

std::string write_block_json(const Block& block);
// Appends to an existing buffer (the output of one call is built in one buffer).
void append_document_json(std::string& out, const Document& doc);

}  // namespace kwo_core
