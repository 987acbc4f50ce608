#include "emit_inlines.hpp"

#include "../kwo_core/cursor.hpp"
#include "emit_escape.hpp"
#include "emit_url.hpp"

namespace kwo_html {

using namespace kwo_core;

void InlineWriter::write(const Inlines& inlines) {
    for (InlineCursor cursor(inlines); cursor.next();) {
        if (cursor.entering()) open(*cursor.node());
        else close(*cursor.node());
    }
}

void InlineWriter::close(const Inline& node) {
    if (std::holds_alternative<Emphasis>(node)) out_ += "</em>";
    else if (std::holds_alternative<Strong>(node)) out_ += "</strong>";
    else if (std::holds_alternative<Link>(node)) out_ += "</a>";
    else out_ += "</sup>";  // a footnote
}

void InlineWriter::open(const Inline& node) {
    if (const auto* text = std::get_if<Text>(&node)) {
        append_escaped_html(out_, text->text);
    } else if (std::holds_alternative<Emphasis>(node)) {
        out_ += "<em>";
    } else if (std::holds_alternative<Strong>(node)) {
        out_ += "<strong>";
    } else if (const auto* code = std::get_if<InlineCode>(&node)) {
        out_ += "<code>";
        append_escaped_html(out_, code->code);
        out_ += "</code>";
    } else if (const auto* link = std::get_if<Link>(&node)) {
        out_ += "<a href=\"";
        append_escaped_html(out_, safe_url(link->url));
        out_ += "\">";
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
    } else if (std::holds_alternative<Footnote>(node)) {
        out_ += "<sup class=\"kwo-footnote\">";
    } else if (std::holds_alternative<SoftBreak>(node)) {
        out_ += '\n';
    } else {
        out_ += "<br>\n";
    }
}

}  // namespace kwo_html
