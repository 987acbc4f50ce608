// Main-content extraction of arbitrary bytes; the result must read back.
#include "fuzz_input.hpp"
#include "kwo_html/extractor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = kwo_fuzz::as_text(data, size);
    auto document = kwo_html::extract_main_content(text);
    if (kwo_fuzz::is_utf8(text))
        kwo_fuzz::require_json_round_trip(kwo_core::write_document_json(document));
    return 0;
}
