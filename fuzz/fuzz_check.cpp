// check in every input format, and the editor outline; every finding must lie inside
// the text it was found in.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "kwo_check/check.hpp"
#include "kwo_check/outline.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = kwo_fuzz::as_text(data, size);
    for (auto format : {kwo_check::InputFormat::Kwo, kwo_check::InputFormat::SkillMd,
                        kwo_check::InputFormat::Markdown}) {
        auto found = kwo_check::check_text(text, format);
        if (!found.is_ok()) continue;
        for (const kwo_check::Finding& f : found.value())
            if (f.span.start > f.span.end || f.span.end > text.size()) std::abort();
        kwo_check::findings_json(text, found.value());
    }
    kwo_check::Outline outline = kwo_check::outline_source(text);
    for (const auto& symbol : outline.symbols)
        if (symbol.span.end > text.size() || symbol.name_span.end > text.size()) std::abort();
    kwo_check::outline_json(text, outline);
    return 0;
}
