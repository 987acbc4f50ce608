// JSON IR text through the reader; what it accepts is written back, read again and
// rendered in every format.
#include "fuzz_input.hpp"
#include "kwo_html/emitter.hpp"
#include "kwo_lml/emitter.hpp"
#include "kwo_markdown/emitter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = kwo_core::read_document_json(kwo_fuzz::as_text(data, size));
    if (!decoded.is_ok()) return 0;
    const kwo_core::Document& doc = decoded.value();
    kwo_fuzz::require_json_round_trip(kwo_core::write_document_json(doc));
    kwo_html::render_html(doc);
    kwo_markdown::render_markdown(doc);
    kwo_lml::render_lml(doc);
    kwo_lml::render_lml_aggressive(doc);
    return 0;
}
