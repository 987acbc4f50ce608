#include "parse.hpp"

#include "../kwo_core/byte_scan.hpp"
#include "../kwo_core/unicode.hpp"
#include "block.hpp"

namespace kwo_parser {

namespace {

constexpr std::string_view kLegacyMessage =
    "legacy v1 syntax (@end) is no longer supported; run 'kwo migrate-syntax <path>' to convert to v2";

// v1 closed every skill block with "@end"; such a line anywhere, even inside fenced
// code or a paragraph, means the source is v1.
std::optional<std::uint64_t> first_legacy_end(const Lines& lines) {
    for (const Line& line : lines) {
        std::string_view head = kwo_core::trim_start(line.text);
        if (begins_with(head, "@end") && kwo_core::trim(head) == "@end")
            return line.start + static_cast<std::uint64_t>(head.data() - line.text.data());
    }
    return std::nullopt;
}

std::optional<kwo_core::ParseError> legacy_error(std::string_view source) {
    // Most sources hold no "@end" at all: one pass rules them out.
    if (!kwo_core::holds_quad<'@', 'e', 'n', 'd'>(source) || !first_legacy_end(split_lines(source)))
        return std::nullopt;
    return kwo_core::ParseError{std::string(kLegacyMessage), {0, 0}};
}

}  // namespace

std::optional<std::uint64_t> first_legacy_end(std::string_view source) {
    return first_legacy_end(split_lines(source));
}

ParseResult parse(std::string_view source) {
    if (auto error = legacy_error(source)) return ParseResult::err({std::move(*error)});
    Lines window;
    LineSplitter splitter(source);
    NestingBudget nesting;
    ParseScratch scratch;
    return BlockParser(window, splitter, nesting, scratch).parse();
}

std::vector<kwo_core::ParseError> parse_to(std::string_view source, DocumentSink& sink) {
    if (auto error = legacy_error(source)) return {std::move(*error)};
    Lines window;
    LineSplitter splitter(source);
    NestingBudget nesting;
    ParseScratch scratch;
    BlockParser(window, splitter, nesting, scratch).parse_to(sink);
    return {};
}

}  // namespace kwo_parser
