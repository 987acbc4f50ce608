// Markdown import; the imported document's JSON IR must read back, and the JSON written
// straight from the parser's tree must be that document's.
#include "fuzz_input.hpp"
#include "kwo_api/streamed.hpp"
#include "kwo_markdown/importer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = kwo_fuzz::as_text(data, size);
    auto doc = kwo_markdown::import_markdown(text);
    const std::string json = kwo_core::write_document_json(doc);
    std::string streamed;
    kwo_api::StringTarget target(streamed);
    target.finish_string(kwo_markdown::import_markdown_json(text, target));
    kwo_fuzz::require(streamed == json);
    if (kwo_fuzz::is_utf8(text)) kwo_fuzz::require_json_round_trip(json);
    return 0;
}
