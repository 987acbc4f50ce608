// Small readers shared by the element readers: ids, attribute text, numbers.
#include "import_reader.hpp"

namespace kwo_html {

using namespace kwo_core;

std::uint8_t heading_level(dom::Tag tag) {
    // H1 to H6 are consecutive tag values, so H3 gives 3 - 1 + 1 = 3; any other tag gives 0, which
    // callers read as "not a heading".
    if (tag < GUMBO_TAG_H1 || tag > GUMBO_TAG_H6) return 0;
    return static_cast<std::uint8_t>(tag - GUMBO_TAG_H1 + 1);
}

std::optional<std::string> element_id(dom::Element element) {
    if (auto id = element.attr("id")) return std::string(*id);
    return std::nullopt;
}

Attrs id_attrs(dom::Element element) { return Attrs{element_id(element), {}}; }

std::string attr_or_empty(dom::Element element, const char* name) {
    // A missing attribute and an empty attribute both give an empty string.
    return std::string(element.attr(name).value_or(std::string_view()));
}

// An optional "+", then ASCII digits only, within 32 bits; anything else is absent.
std::optional<std::uint32_t> parse_unsigned(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // The check after each digit keeps the 64-bit total below ten times UINT32_MAX;
        // "4294967296" fails on its last digit, while leading zeros such as "007" give 7.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Blocks built here carry the span {0, 0}.
Block make_block(BlockKind kind) { return Block(std::move(kind), Span{0, 0}); }

std::optional<Block> flat_text_paragraph(dom::Element element) {
    std::string text = element.descendant_text();
    // An element without text gives nothing rather than an empty paragraph.
    if (text.empty()) return std::nullopt;
    return make_block(Paragraph{Inlines{Text{std::move(text)}}});
}

}  // namespace kwo_html
