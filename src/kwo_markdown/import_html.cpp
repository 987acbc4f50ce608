#include "import_html.hpp"

#include <utility>
#include <variant>

#include "../kwo_html/importer.hpp"

namespace kwo_markdown::importer {

namespace {

using namespace kwo_core;

struct TagName {
    bool closing = false;
    std::string name;  // lower-case; empty when the text is no tag (a comment, a declaration)
};

TagName tag_name(std::string_view html) {
    TagName tag;
    std::size_t i = 1;
    if (i < html.size() && html[i] == '/') {
        tag.closing = true;
        ++i;
    }
    for (; i < html.size(); ++i) {
        char c = html[i];
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!alnum) break;
        tag.name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return tag;
}

struct KnownTag {
    std::string_view name;
    InlineTagKind kind;
};

constexpr KnownTag kContainerTags[] = {
    {"em", InlineTagKind::Emphasis}, {"i", InlineTagKind::Emphasis},
    {"strong", InlineTagKind::Strong}, {"b", InlineTagKind::Strong},
    {"a", InlineTagKind::Link},
};

// The inlines the HTML importer reads from `html` standing in a paragraph.
Inlines first_paragraph_inlines(std::string_view html) {
    std::string wrapped = "<p>";
    wrapped += html;
    wrapped += "</p>";
    Blocks blocks = html_block_content(wrapped);
    for (Block& block : blocks)
        if (auto* p = std::get_if<Paragraph>(&block.kind)) return std::move(p->content);
    return {};
}

// The address of an opening <a> tag, as the HTML importer reads it.
std::string link_url(std::string_view open_tag) {
    std::string html(open_tag);
    html += "x</a>";
    for (Inline& node : first_paragraph_inlines(html))
        if (auto* link = std::get_if<Link>(&node)) return std::move(link->url);
    return {};
}

}  // namespace

Blocks html_block_content(std::string_view html) {
    return std::move(kwo_html::import_html(html, false).document.blocks);
}

InlineTag read_inline_tag(std::string_view html) {
    InlineTag tag;
    TagName name = tag_name(html);
    if (name.name.empty()) return tag;
    for (const KnownTag& known : kContainerTags) {
        if (known.name != name.name) continue;
        tag.action = name.closing ? InlineTagAction::Close : InlineTagAction::Open;
        tag.kind = known.kind;
        tag.name = std::move(name.name);
        if (tag.action == InlineTagAction::Open && tag.kind == InlineTagKind::Link) tag.url = link_url(html);
        return tag;
    }
    if (name.closing) return tag;
    // Any other tag stands for what the HTML importer makes of it alone: an image,
    // a line break; most tags make nothing, and the text around them stays.
    tag.inlines = first_paragraph_inlines(html);
    if (!tag.inlines.empty()) tag.action = InlineTagAction::Insert;
    return tag;
}

}  // namespace kwo_markdown::importer
