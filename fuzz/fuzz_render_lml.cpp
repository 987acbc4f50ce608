// The LML renderer in all five modes on parsed documents.
#include "fuzz_input.hpp"
#include "kwo_lml/emitter.hpp"
#include "kwo_parser/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto result = kwo_parser::parse(kwo_fuzz::as_text(data, size));
    // Rejected source ends the run; all five modes below render the same parsed document.
    if (!result.is_ok()) return 0;
    const kwo_core::Document& doc = result.value();
    // Outputs are discarded, so only a crash in some mode is caught.
    kwo_lml::render_lml(doc);
    kwo_lml::render_lml_skill_compact(doc);
    kwo_lml::render_lml_conservative(doc);
    kwo_lml::render_lml_moderate(doc);
    kwo_lml::render_lml_aggressive(doc);
    return 0;
}
