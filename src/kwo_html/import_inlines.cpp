// Inline content of an HTML element: text verbatim, the few inline elements
// that mean something, and every other element replaced by its content.
#include "import_reader.hpp"

namespace kwo_html {

using namespace kwo_core;

namespace {

void append_text(std::string_view text, Inlines& out) {
    if (!text.empty()) out.push_back(Text{std::string(text)});
}

std::string reference_target(dom::Element link) {
    std::string_view href = link.attr("href").value_or(std::string_view());
    if (!href.empty() && href.front() == '#') href.remove_prefix(1);
    return std::string(href);
}

}  // namespace

// The inline an element stands for, or nothing when the element vanishes and
// its content takes its place.
std::optional<Inline> HtmlReader::read_inline_element(dom::Element el) {
    switch (el.tag()) {
        case GUMBO_TAG_A:
            if (is_kwo_ && el.has_class("kwo-ref")) return Reference{reference_target(el)};
            return Link{parse_inlines(el), attr_or_empty(el, "href")};
        case GUMBO_TAG_B:
        case GUMBO_TAG_STRONG: return Strong{parse_inlines(el)};
        case GUMBO_TAG_I:
        case GUMBO_TAG_EM: return Emphasis{parse_inlines(el)};
        case GUMBO_TAG_CODE: return InlineCode{el.descendant_text()};
        case GUMBO_TAG_BR: return HardBreak{};
        case GUMBO_TAG_IMG: return Image{attr_or_empty(el, "alt"), attr_or_empty(el, "src")};
        case GUMBO_TAG_SUP:
            if (is_kwo_ && el.has_class("kwo-footnote")) return Footnote{parse_inlines(el)};
            return std::nullopt;
        default: return std::nullopt;
    }
}

// Elements that vanish are opened in place by the walk, so a deep run of spans
// costs no stack.
void HtmlReader::append_inline_content(dom::Element element, Inlines& out) {
    dom::walk_descendants(element.raw(), [&](dom::Node node, std::size_t) {
        if (node.kind() == dom::NodeKind::Text) {
            append_text(node.text(), out);
        } else if (auto el = node.as_element()) {
            auto inline_node = read_inline_element(*el);
            if (!inline_node) return dom::Walk::Continue;
            out.push_back(std::move(*inline_node));
        }
        return dom::Walk::SkipChildren;
    });
}

Inlines HtmlReader::parse_inlines(dom::Element element) {
    Inlines out;
    Level level(depth_);
    if (level.too_deep()) {
        append_text(element.descendant_text(), out);
        return out;
    }
    append_inline_content(element, out);
    return out;
}

void HtmlReader::parse_inline_node(dom::Node node, Inlines& out) {
    if (node.kind() == dom::NodeKind::Text) {
        append_text(node.text(), out);
    } else if (auto el = node.as_element()) {
        if (auto inline_node = read_inline_element(*el)) out.push_back(std::move(*inline_node));
        else append_inline_content(*el, out);
    }
}

}  // namespace kwo_html
