// Markdown import; the imported document's JSON IR must read back.
#include "fuzz_input.hpp"
#include "kwo_markdown/importer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = kwo_fuzz::as_text(data, size);
    auto doc = kwo_markdown::import_markdown(text);
    if (kwo_fuzz::is_utf8(text))
        kwo_fuzz::require_json_round_trip(kwo_core::write_document_json(doc));
    return 0;
}
