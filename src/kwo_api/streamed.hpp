#pragma once
// Formats written straight from KWO source, block by block, while each block is
// still in the cache: no whole document is built.
#include <string>
#include <string_view>

#include "error.hpp"
#include "formats.hpp"
#include "kwo_core/json_writer.hpp"
#include "kwo_parser/parse.hpp"

namespace kwo_api {

// The "html" page for the source, or the parse error.
Result<std::string> compile_html(std::string_view source);
// The same page written into `target` block by block (the counts of what was written),
// or the parse error (then what was written is void).
Result<kwo_core::StreamedJson> compile_html_to(std::string_view source, kwo_core::JsonTarget& target);

// The JSON IR of a document written as its producer hands the pieces over (the
// parser, an importer): header(), each block(), then finish().
class JsonBlockSink final : public kwo_parser::DocumentSink {
public:
    explicit JsonBlockSink(kwo_core::JsonTarget& target) : writer_(target) {}
    void header(const kwo_core::StringMap& metadata) override { writer_.header(metadata); }
    void block(const kwo_core::Block& block) override { writer_.block(block); }
    kwo_core::StreamedJson finish() { return writer_.finish(); }

private:
    kwo_core::JsonDocumentWriter writer_;
};

// parse's JSON IR for the source written into `target` block by block, or the parse
// error (then nothing was written).
Result<kwo_core::StreamedJson> parse_json_to(std::string_view source, kwo_core::JsonTarget& target);

// import_markdown's JSON IR for the source written into `target` block by block.
Result<kwo_core::StreamedJson> import_markdown_json_to(std::string_view source, kwo_core::JsonTarget& target);

// The streams of parse, compile(..., "html") and import_markdown's JSON.
extern const SourceStream kParseJson;
extern const SourceStream kCompileHtml;
extern const SourceStream kImportMarkdownJson;

// Room for the JSON IR of a source of this many bytes in most cases, in units.
std::size_t json_first_size(std::size_t source_bytes);

// A target that is a std::string of UTF-8 (resized to the text by finish_string).
class StringTarget final : public kwo_core::JsonTarget {
public:
    explicit StringTarget(std::string& out) : JsonTarget(kwo_core::TextForm::Utf8), out_(out) {}
    void* grow(std::size_t used, std::size_t more, std::size_t& capacity) override;
    void finish_string(const kwo_core::StreamedJson& written) { out_.resize(written.units); }

private:
    std::string& out_;
};

}  // namespace kwo_api
