/*
 * Streams two formats into a caller's target: the parse writes KWO source, and the importer writes
 * Markdown, as JSON IR through a JsonDocumentWriter. StringTarget grows a std::string for either
 * one. Each streamed format is bound to a SourceStream with a writer and a first-size estimate.
 */
#include "streamed.hpp"

#include <algorithm>

#include "api.hpp"
#include "kwo_html/emitter.hpp"
#include "kwo_markdown/importer.hpp"
#include "kwo_parser/parse.hpp"

namespace kwo_api {

Result<kwo_core::StreamedJson> parse_json_to(std::string_view source, kwo_core::JsonTarget& target) {
    JsonBlockSink sink(target);
    auto errors = kwo_parser::parse_to(source, sink);
    // On a parse error the result is that error, and the writer is never finished.
    if (!errors.empty()) return Result<kwo_core::StreamedJson>::err(parse_error(errors));
    return Result<kwo_core::StreamedJson>::ok(sink.finish());
}

Result<kwo_core::StreamedJson> import_markdown_json_to(std::string_view source, kwo_core::JsonTarget& target) {
    return Result<kwo_core::StreamedJson>::ok(kwo_markdown::import_markdown_json(source, target));
}

void* StringTarget::grow(std::size_t used, std::size_t more, std::size_t& capacity) {
    std::size_t need = used + more;
    // The string grows by at least half its size plus 4096, so many small requests cost amortised
    // time. With 10000 bytes held, 10000 used and 100 more needed, it becomes max(10100, 10000 +
    // 5000 + 4096) = 19096.
    if (out_.size() < need) out_.resize(std::max(need, out_.size() + out_.size() / 2 + 4096));
    capacity = out_.size();
    return out_.data();
}

// Eight units per source byte hold the JSON of a whole tree (an import's or a parse's
// is three to seven times the source).
std::size_t json_first_size(std::size_t source_bytes) { return 8 * source_bytes + 4096; }

const SourceStream kParseJson{&parse_json_to, &json_first_size};
const SourceStream kCompileHtml{&compile_html_to, &kwo_html::HtmlPageWriter::page_reserve};
const SourceStream kImportMarkdownJson{&import_markdown_json_to, &json_first_size};

}  // namespace kwo_api
