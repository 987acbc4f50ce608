#include "parse.hpp"

#include "../kwo_core/unicode.hpp"
#include "block.hpp"

namespace kwo_parser {

namespace {

constexpr std::string_view kLegacyMessage =
    "legacy v1 syntax (@end) is no longer supported; run 'kwo migrate-syntax <path>' to convert to v2";

// v1 closed every skill block with "@end"; such a line anywhere, even inside fenced
// code or a paragraph, means the source is v1.
bool has_legacy_end_line(std::string_view source) {
    for (const Line& line : split_lines(source)) {
        std::string_view head = kwo_core::trim_start(line.text);
        if (begins_with(head, "@end") && kwo_core::trim(head) == "@end") return true;
    }
    return false;
}

}  // namespace

ParseResult parse(std::string_view source) {
    if (has_legacy_end_line(source)) {
        return ParseResult::err({kwo_core::ParseError{std::string(kLegacyMessage), {0, 0}}});
    }
    NestingBudget nesting;
    return BlockParser(source, nesting).parse();
}

}  // namespace kwo_parser
