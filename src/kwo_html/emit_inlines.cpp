#include "emit_inlines.hpp"

#include "emit_escape.hpp"
#include "emit_url.hpp"

namespace kwo_html {

using namespace kwo_core;

void InlineWriter::write(const Inlines& inlines) {
    stack_.push_back({inlines.data(), inlines.data() + inlines.size(), {}});
    while (!stack_.empty()) {
        Frame& top = stack_.back();
        if (top.next == top.end) {
            out_ += top.close;
            stack_.pop_back();
            continue;
        }
        const Inline& node = *top.next++;
        std::string_view close;
        if (const Inlines* content = open(node, close))
            stack_.push_back({content->data(), content->data() + content->size(), close});
    }
}

const Inlines* InlineWriter::open(const Inline& node, std::string_view& close) {
    if (const auto* text = std::get_if<Text>(&node)) {
        append_escaped_html(out_, text->text);
    } else if (const auto* em = std::get_if<Emphasis>(&node)) {
        out_ += "<em>";
        close = "</em>";
        return &em->content;
    } else if (const auto* strong = std::get_if<Strong>(&node)) {
        out_ += "<strong>";
        close = "</strong>";
        return &strong->content;
    } else if (const auto* code = std::get_if<InlineCode>(&node)) {
        out_ += "<code>";
        append_escaped_html(out_, code->code);
        out_ += "</code>";
    } else if (const auto* link = std::get_if<Link>(&node)) {
        out_ += "<a href=\"";
        append_escaped_html(out_, safe_url(link->url));
        out_ += "\">";
        close = "</a>";
        return &link->text;
    } else if (const auto* image = std::get_if<Image>(&node)) {
        out_ += "<img src=\"";
        append_escaped_html(out_, safe_url(image->src));
        out_ += "\" alt=\"";
        append_escaped_html(out_, image->alt);
        out_ += "\">";
    } else if (const auto* ref = std::get_if<Reference>(&node)) {
        // The target is both the fragment and the visible text.
        out_ += "<a class=\"kwo-ref\" href=\"#";
        append_escaped_html(out_, ref->target);
        out_ += "\">";
        append_escaped_html(out_, ref->target);
        out_ += "</a>";
    } else if (const auto* note = std::get_if<Footnote>(&node)) {
        out_ += "<sup class=\"kwo-footnote\">";
        close = "</sup>";
        return &note->content;
    } else if (std::holds_alternative<SoftBreak>(node)) {
        out_ += '\n';
    } else {
        out_ += "<br>\n";
    }
    return nullptr;
}

}  // namespace kwo_html
