#pragma once
// The Markdown importer.
#include <string_view>

#include "../kwo_core/ast.hpp"
#include "../kwo_core/depth_limits.hpp"
#include "../kwo_core/json_writer.hpp"
#include "../kwo_parser/parse.hpp"

namespace kwo_markdown {

// Never fails on any text; a broken builder-stack invariant throws std::logic_error.
kwo_core::Document import_markdown(std::string_view source);

// The document `import_markdown` gives, handed to `sink` piece by piece: the metadata
// first, then each top-level block once it is complete (and then dropped), so the whole
// tree never exists at once.
void import_markdown_to(std::string_view source, kwo_parser::DocumentSink& sink);

// The JSON IR of the document `import_markdown` gives (write_document_json's text),
// written into `target` straight from the parser's tree: no document tree is built. It
// stops, as every streamed writer does, at a character too wide for the target's form.
kwo_core::StreamedJson import_markdown_json(std::string_view source, kwo_core::JsonTarget& target);

namespace importer {

kwo_core::StreamedJson import_json(std::string_view source, kwo_core::JsonTarget& target);
kwo_core::Document import(std::string_view source);
void import_to(std::string_view source, kwo_parser::DocumentSink& sink);

// Containers nested deeper than these are flattened into the nearest kept one, so every
// imported document stays within the nesting depth that the JSON IR reader accepts.
inline constexpr int kMaxBlockNesting = kwo_core::limits::kMarkdownBlockNesting;
inline constexpr int kMaxInlineNesting = kwo_core::limits::kMarkdownInlineNesting;

}  // namespace importer

}  // namespace kwo_markdown
