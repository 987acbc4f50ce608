// JSON IR text through the reader; what it accepts is written back, read again and
// rendered in every format. The reader's one-pass path for the written form must give
// what the full reader gives: the same tree or the same message.
#include "fuzz_input.hpp"
#include "kwo_html/emitter.hpp"
#include "kwo_lml/emitter.hpp"
#include "kwo_markdown/emitter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = kwo_fuzz::as_text(data, size);
    auto decoded = kwo_core::read_document_json(text);
    auto full = kwo_core::read_document_json_full(text);
    kwo_fuzz::require(decoded.is_ok() == full.is_ok());
    if (!decoded.is_ok()) {
        kwo_fuzz::require(decoded.error() == full.error());
        return 0;
    }
    kwo_fuzz::require(kwo_core::write_document_json(decoded.value()) ==
                      kwo_core::write_document_json(full.value()));
    const kwo_core::Document& doc = decoded.value();
    kwo_fuzz::require_json_round_trip(kwo_core::write_document_json(doc));
    kwo_html::render_html(doc);
    kwo_markdown::render_markdown(doc);
    kwo_lml::render_lml(doc);
    kwo_lml::render_lml_aggressive(doc);
    return 0;
}
