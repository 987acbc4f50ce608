// HTML import, whole page and with chrome stripped; both results must read back.
#include "fuzz_input.hpp"
#include "kwo_html/importer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = kwo_fuzz::as_text(data, size);
    for (bool strip_chrome : {false, true}) {
        auto result = kwo_html::import_html(text, strip_chrome);
        if (kwo_fuzz::is_utf8(text))
            kwo_fuzz::require_json_round_trip(kwo_core::write_document_json(result.document));
    }
    return 0;
}
