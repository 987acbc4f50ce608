// SKILL.md import, and the imported skill block written as JSON.
#include "fuzz_input.hpp"
#include "kwo_skill/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto result = kwo_skill::import_skill_md(kwo_fuzz::as_text(data, size));
    kwo_core::write_block_json(result.block);
    return 0;
}
