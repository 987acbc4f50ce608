#pragma once
// Parser entry: KWO source text to a Document, or the legacy-syntax error.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "../kwo_core/ast.hpp"
#include "../kwo_core/error.hpp"
#include "../kwo_core/result.hpp"

namespace kwo_parser {

using ParseResult = kwo_core::Result<kwo_core::Document, std::vector<kwo_core::ParseError>>;

ParseResult parse(std::string_view source);

// Takes a document piece by piece: the metadata header first, then each top-level
// block once it is complete. The parser drops a block after handing it over, so
// its memory is reused while still in the cache.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;
    virtual void header(const kwo_core::StringMap& metadata) = 0;
    virtual void block(const kwo_core::Block& block) = 0;
};

// The document `parse` gives, handed to `sink` piece by piece. On the legacy-syntax
// error nothing reaches the sink and the errors are returned; none otherwise.
std::vector<kwo_core::ParseError> parse_to(std::string_view source, DocumentSink& sink);

// The offset of the first legacy v1 "@end" line (after its indentation), the line
// that makes `parse` fail; none in v2 source.
std::optional<std::uint64_t> first_legacy_end(std::string_view source);

}  // namespace kwo_parser
