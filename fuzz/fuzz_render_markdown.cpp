// The Markdown renderer on parsed documents.
#include "fuzz_input.hpp"
#include "kwo_markdown/emitter.hpp"
#include "kwo_parser/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto result = kwo_parser::parse(kwo_fuzz::as_text(data, size));
    // Only documents the parser accepts are rendered; the Markdown output is discarded, so only
    // crashes are caught.
    if (result.is_ok()) kwo_markdown::render_markdown(result.value());
    return 0;
}
