// KWO source to a document, and the document's JSON IR back through the reader.
#include "fuzz_input.hpp"
#include "kwo_core/error.hpp"
#include "kwo_parser/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = kwo_fuzz::as_text(data, size);
    auto result = kwo_parser::parse(text);
    if (!result.is_ok()) {
        kwo_core::error_list_text(result.error());
        return 0;
    }
    if (kwo_fuzz::is_utf8(text))
        kwo_fuzz::require_json_round_trip(kwo_core::write_document_json(result.value()));
    return 0;
}
