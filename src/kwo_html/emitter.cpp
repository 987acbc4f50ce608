#include "emitter.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "../kwo_core/cursor.hpp"
#include "../kwo_core/type_table.hpp"
#include "emit_escape.hpp"
#include "emit_inlines.hpp"
#include "emit_url.hpp"

namespace kwo_html {

using namespace kwo_core;

namespace {

constexpr std::uint8_t kTopLevel = 2;
constexpr std::uint8_t kDeepestHeading = 6;
constexpr std::uint8_t kLevelLimit = 255;

// Writes blocks into the page, following the cursor: a container's opening text when
// it is entered, its closing text when it is left.
class BlockWriter {
public:
    explicit BlockWriter(std::string& out) : out_(out), inlines_(out) {}

    void write(BlockTree::Run blocks, std::uint8_t level);

private:
    void block(const Block& block, std::uint8_t level);
    void close(const BlockTree::Node& node);

    void section(const Section& s, std::uint8_t level);
    void semantic(const SemanticBlock& s);
    void callout(const Callout& c);
    void skill(const SkillBlock& s);
    void table(const Table& t);
    void figure(const Figure& f);
    void audio(const Audio& a);
    void video(const Video& v);
    void code(const CodeBlock& c);

    void text(std::string_view value) { append_escaped_html(out_, value); }
    void inlines(const Inlines& content) { inlines_.write(content); }
    void wrapped(std::string_view open, const Inlines& content, std::string_view close) {
        out_ += open;
        inlines(content);
        out_ += close;
    }
    void attribute(std::string_view name, std::string_view value);
    void id_attribute(const Attrs& attrs);
    void number_attribute(std::string_view name, std::optional<std::uint32_t> value);
    void start_tag(std::string_view name, const Attrs& attrs);
    void classed_div(std::string_view class_name, const Attrs& attrs);

    std::string& out_;
    InlineWriter inlines_;
    std::vector<std::uint8_t> levels_;  // heading level inside each open container
};

void BlockWriter::write(BlockTree::Run blocks, std::uint8_t level) {
    levels_.assign(1, level);
    for (BlockCursor cursor(blocks); cursor.next();) {
        BlockTree::Node node = cursor.node();
        if (!cursor.entering()) {
            close(node);
            levels_.pop_back();
            continue;
        }
        std::uint8_t here = levels_.back();
        if (node.item) wrapped("<li>", node.item->content, "");
        else block(*node.block, here);
        if (!cursor.is_container()) continue;
        // Sections deepen the headings of what they hold; other containers keep the level.
        bool section = node.block && std::holds_alternative<Section>(node.block->kind);
        levels_.push_back(section && here != kLevelLimit ? static_cast<std::uint8_t>(here + 1) : here);
    }
}

void BlockWriter::block(const Block& b, std::uint8_t level) {
    const BlockKind& kind = b.kind;
    if (const auto* p = std::get_if<Paragraph>(&kind)) wrapped("<p>", p->content, "</p>\n");
    else if (const auto* s = std::get_if<Section>(&kind)) section(*s, level);
    else if (const auto* s = std::get_if<SemanticBlock>(&kind)) semantic(*s);
    else if (const auto* c = std::get_if<Callout>(&kind)) callout(*c);
    else if (const auto* t = std::get_if<Table>(&kind)) table(*t);
    else if (const auto* f = std::get_if<Figure>(&kind)) figure(*f);
    else if (const auto* a = std::get_if<Audio>(&kind)) audio(*a);
    else if (const auto* v = std::get_if<Video>(&kind)) video(*v);
    else if (const auto* c = std::get_if<CodeBlock>(&kind)) code(*c);
    else if (std::holds_alternative<BlockQuote>(kind)) out_ += "<blockquote>\n";
    else if (const auto* l = std::get_if<List>(&kind)) out_ += l->ordered ? "<ol>" : "<ul>";
    else if (const auto* s = std::get_if<SkillBlock>(&kind)) skill(*s);
    else out_ += "<hr>\n";
}

void BlockWriter::close(const BlockTree::Node& node) {
    if (node.item) {
        out_ += "</li>";
        return;
    }
    const BlockKind& kind = node.block->kind;
    if (std::holds_alternative<Section>(kind)) out_ += "</section>\n";
    else if (std::holds_alternative<BlockQuote>(kind)) out_ += "</blockquote>\n";
    else if (const auto* l = std::get_if<List>(&kind)) out_ += l->ordered ? "</ol>\n" : "</ul>\n";
    else out_ += "</div>\n";  // a skill block
}

void BlockWriter::section(const Section& s, std::uint8_t level) {
    start_tag("section", s.attrs);
    char digit = static_cast<char>('0' + std::min(level, kDeepestHeading));
    out_ += "<h";
    out_ += digit;
    out_ += '>';
    inlines(s.title);
    out_ += "</h";
    out_ += digit;
    out_ += '>';
}

void BlockWriter::semantic(const SemanticBlock& s) {
    classed_div(row_of(s.block_type).html_class, s.attrs);
    if (s.title) wrapped("<strong>", *s.title, "</strong>");
    wrapped("<p>", s.content, "</p>");
    out_ += "</div>\n";
}

void BlockWriter::callout(const Callout& c) {
    // A callout's id is not written: the importer reads callouts by class alone.
    out_ += "<aside class=\"";
    out_ += "kwo-callout ";
    out_ += row_of(c.callout_type).html_class;
    out_ += "\">";
    wrapped("<p>", c.content, "</p>");
    out_ += "</aside>\n";
}

void BlockWriter::skill(const SkillBlock& s) {
    classed_div(row_of(s.skill_type).html_class, s.attrs);
    // A skill block's own title is h3 at any depth; its children keep the parent level.
    if (s.title) wrapped("<h3>", *s.title, "</h3>");
    if (!s.content.empty()) wrapped("<p>", s.content, "</p>");
}

void BlockWriter::table(const Table& t) {
    start_tag("table", t.attrs);
    if (t.caption) wrapped("<caption>", *t.caption, "</caption>");
    if (!t.headers.empty()) {
        out_ += "<thead><tr>";
        for (const Cell& cell : t.headers) wrapped("<th>", cell, "</th>");
        out_ += "</tr></thead>";
    }
    if (!t.rows.empty()) {
        out_ += "<tbody>";
        for (const Row& row : t.rows) {
            out_ += "<tr>";
            for (const Cell& cell : row) wrapped("<td>", cell, "</td>");
            out_ += "</tr>";
        }
        out_ += "</tbody>";
    }
    out_ += "</table>\n";
}

void BlockWriter::figure(const Figure& f) {
    start_tag("figure", f.attrs);
    out_ += "<img";
    attribute("src", safe_url(f.src));
    attribute("alt", f.meta.alt ? std::string_view(*f.meta.alt) : std::string_view());
    number_attribute("width", f.meta.width);
    number_attribute("height", f.meta.height);
    out_ += '>';
    if (f.caption) wrapped("<figcaption>", *f.caption, "</figcaption>");
    out_ += "</figure>\n";
}

void BlockWriter::audio(const Audio& a) {
    // With a media type the address moves to a source element that can carry the type.
    out_ += "<audio controls";
    if (!a.meta.mime) attribute("src", safe_url(a.src));
    id_attribute(a.attrs);
    out_ += '>';
    if (a.meta.mime) {
        out_ += "<source";
        attribute("src", safe_url(a.src));
        attribute("type", *a.meta.mime);
        out_ += '>';
    }
    if (a.caption) wrapped("<p>", *a.caption, "</p>");
    out_ += "</audio>\n";
}

void BlockWriter::video(const Video& v) {
    out_ += "<video controls";
    attribute("src", safe_url(v.src));
    id_attribute(v.attrs);
    number_attribute("width", v.meta.width);
    number_attribute("height", v.meta.height);
    if (v.meta.poster) attribute("poster", safe_url(*v.meta.poster));
    out_ += '>';
    if (v.caption) wrapped("<p>", *v.caption, "</p>");
    out_ += "</video>\n";
}

void BlockWriter::code(const CodeBlock& c) {
    out_ += "<pre><code";
    if (c.lang) {
        out_ += " class=\"language-";
        text(*c.lang);
        out_ += '"';
    }
    out_ += '>';
    text(c.code);
    out_ += "</code></pre>\n";
}

void BlockWriter::attribute(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    text(value);
    out_ += '"';
}

void BlockWriter::id_attribute(const Attrs& attrs) {
    if (attrs.id) attribute("id", *attrs.id);
}

void BlockWriter::number_attribute(std::string_view name, std::optional<std::uint32_t> value) {
    if (!value) return;
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, *value).ptr;
    attribute(name, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void BlockWriter::start_tag(std::string_view name, const Attrs& attrs) {
    out_ += '<';
    out_ += name;
    id_attribute(attrs);
    out_ += '>';
}

void BlockWriter::classed_div(std::string_view class_name, const Attrs& attrs) {
    out_ += "<div class=\"";
    out_ += class_name;
    out_ += '"';
    id_attribute(attrs);
    out_ += '>';
}

void write_head(std::string& out, const Document& doc) {
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n  <title>";
    if (auto title = doc.metadata.find("title"); title != doc.metadata.end())
        append_escaped_html(out, title->second);
    out += "</title>\n";
    // The description comes from `summary`; a `description` key is not used.
    if (auto summary = doc.metadata.find("summary"); summary != doc.metadata.end()) {
        out += "  <meta name=\"description\" content=\"";
        append_escaped_html(out, summary->second);
        out += "\">\n";
    }
    out += "</head>\n";
}

}  // namespace

// The page frame with every top-level block at heading level 2.
std::string render_html(const Document& doc) {
    std::string out;
    out.reserve(4096);
    write_head(out, doc);
    out += "<body>\n";
    BlockWriter(out).write(BlockTree::run(doc.blocks), kTopLevel);
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace kwo_html
