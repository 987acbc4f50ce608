// The HTML renderer on parsed documents.
#include "fuzz_input.hpp"
#include "kwo_html/emitter.hpp"
#include "kwo_parser/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto result = kwo_parser::parse(kwo_fuzz::as_text(data, size));
    // Only documents the parser accepts are rendered; the HTML is discarded, since only crashes
    // count.
    if (result.is_ok()) kwo_html::render_html(result.value());
    return 0;
}
