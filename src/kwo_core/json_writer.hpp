#pragma once
// The JSON IR writer: a Document or a single Block as pretty JSON.
#include <string>

#include "ast.hpp"

namespace kwo_core {

std::string write_document_json(const Document& doc);

// The JSON of a document sized before it is written, so that it can go straight into
// a buffer the caller allocates (a Python str): its exact size in bytes, whether every
// byte is ASCII, and otherwise its size in characters and the code unit that holds
// its widest character (1: Latin-1, 2: UCS-2, 4: UCS-4), when it is valid UTF-8.
struct JsonSize {
    std::size_t bytes = 0;
    bool ascii = true;
    std::size_t chars = 0;
    int unit = 1;
    bool valid_utf8 = true;
};
JsonSize measure_document_json(const Document& doc);
// Writes the JSON into `out`, which holds the measured size; false (and a partial
// buffer) when the sizes differ.
bool write_document_json(const Document& doc, char* out, std::size_t size);
// Writes the JSON as characters of one code unit each (std::uint8_t for Latin-1,
// std::uint16_t, std::uint32_t; at least the measured unit) into `out`, which holds
// the measured characters; false when the count differs.
template <class Unit>
bool write_document_units(const Document& doc, Unit* out, std::size_t chars);

std::string write_block_json(const Block& block);
// Appends to an existing buffer (the output of one call is built in one buffer).
void append_document_json(std::string& out, const Document& doc);

}  // namespace kwo_core
