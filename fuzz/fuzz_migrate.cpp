// Legacy migration. Output without "@end" lines is version 2 source, which migrating
// leaves unchanged; a stray "@end" (nothing open) stays and may close a block the next
// time, so only such output is exempt.
#include "fuzz_input.hpp"
#include "kwo_core/unicode.hpp"
#include "kwo_parser/migrate.hpp"

namespace {

bool has_end_line(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty())
        if (kwo_core::trim(kwo_fuzz::take_line(rest)) == "@end") return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string once = kwo_parser::migrate_v1_to_v2(kwo_fuzz::as_text(data, size));
    if (!has_end_line(once)) kwo_fuzz::require(kwo_parser::migrate_v1_to_v2(once) == once);
    return 0;
}
