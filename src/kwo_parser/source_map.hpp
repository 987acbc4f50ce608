#pragma once
// Where each block of a parsed document stands in the source it came from. Blocks of
// nested texts (section bodies, quotes, list item children) carry spans into those
// texts; this map takes them back to byte offsets of the whole source, so that a
// finding can name the line and column the author sees.
#include <string_view>
#include <unordered_map>

#include "../kwo_core/ast.hpp"

namespace kwo_parser {

using SourceSpans = std::unordered_map<const kwo_core::Block*, kwo_core::Span>;

// The source span of every block of `doc`, which `parse(source)` gave. Linear in the
// source times the nesting depth, like the parse itself; never recurses.
SourceSpans source_spans(const kwo_core::Document& doc, std::string_view source);

}  // namespace kwo_parser
