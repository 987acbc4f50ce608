#pragma once
// The JSON IR writer: a Document or a single Block as pretty JSON.
#include <cstdint>
#include <memory>
#include <string>

#include "ast.hpp"
#include "json_out.hpp"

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

// The JSON of a document written as its pieces arrive (the metadata, then each
// top-level block), so that no whole tree need exist: the same text as
// write_document_json, into a target that grows as it is written.
struct StreamedJson {
    std::size_t units = 0;        // written, in the target's units
    bool ascii = true;            // no character above 0x7F
    std::uint32_t max_char = 0x7F;  // 0x7F, 0xFF, 0xFFFF or 0x10FFFF: the narrowest range that holds it
    bool well_formed = true;      // the UTF-8 decoded into characters was valid and fit the unit
    bool too_wide = false;        // a character did not fit the target's form: nothing usable was written
};
// What a sink wrote, once the text is complete (for any text streamed through a GrowSink).
template <class Unit>
StreamedJson streamed_result(const GrowSink<Unit>& sink);

class JsonDocumentWriter {
public:
    explicit JsonDocumentWriter(JsonTarget& target);
    ~JsonDocumentWriter();
    JsonDocumentWriter(const JsonDocumentWriter&) = delete;
    JsonDocumentWriter& operator=(const JsonDocumentWriter&) = delete;

    void header(const StringMap& metadata);  // first, once
    void block(const Block& block);          // each top-level block, in order
    StreamedJson finish();                   // last, once
    // After a character that does not fit the target's form, block() writes nothing more.
    bool too_wide() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A whole document the same way, in one pass (nothing measured first); it stops at
// the block where a character does not fit the target's form.
StreamedJson write_document_json(const Document& doc, JsonTarget& target);

std::string write_block_json(const Block& block);
// Appends to an existing buffer (the output of one call is built in one buffer).
void append_document_json(std::string& out, const Document& doc);

}  // namespace kwo_core
