#include "import_html.hpp"

#include <utility>
#include <variant>

#include "../kwo_core/unicode.hpp"
#include "../kwo_html/dom.hpp"
#include "../kwo_html/importer.hpp"
#include "emitter.hpp"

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

bool is_word_byte(char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

std::size_t count_word_bytes(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += is_word_byte(c);
    return n;
}

bool is_hidden(const kwo_html::dom::Element& el) {
    using kwo_html::dom::Tag;
    for (Tag t : {GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_NOSCRIPT, GUMBO_TAG_TEMPLATE, GUMBO_TAG_HEAD})
        if (el.is(t)) return true;
    return false;
}

// The text a reader sees in the fragment (script, styles and templates aside), its
// white space collapsed.
std::string visible_text(const kwo_html::dom::Document& page) {
    std::string text;
    kwo_html::dom::walk_descendants(page.node(), [&](kwo_html::dom::Node node, std::size_t) {
        if (auto el = node.as_element(); el && is_hidden(*el)) return kwo_html::dom::Walk::SkipChildren;
        for (char c : node.text()) {
            bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
            if (!space) text += c;
            else if (!text.empty() && text.back() != ' ') text += ' ';
        }
        if (node.as_element() && !text.empty() && text.back() != ' ') text += ' ';
        return kwo_html::dom::Walk::Continue;
    });
    return std::string(kwo_core::trim(text));
}

Block paragraph_of(std::string text) {
    return Block(BlockKind(Paragraph{Inlines{Text{std::move(text)}}}), Span{0, 0});
}

}  // namespace

// The HTML importer keeps structure but reads only the text that stands in the
// elements it knows (text directly in a div goes); when that loses words, the
// fragment's visible text becomes one paragraph instead.
Blocks html_block_content(std::string_view html) {
    kwo_html::dom::Document page(html);
    Document kept;
    kept.blocks = std::move(kwo_html::import_html(page, html, false).document.blocks);
    std::string seen = visible_text(page);
    std::size_t wanted = count_word_bytes(seen);
    if (wanted == 0 || count_word_bytes(render_markdown(kept)) >= wanted) return std::move(kept.blocks);
    Blocks text;
    text.push_back(paragraph_of(std::move(seen)));
    return text;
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
