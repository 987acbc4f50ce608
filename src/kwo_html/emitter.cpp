#include "emitter.hpp"

#include <algorithm>
#include <memory>
#include <charconv>
#include <optional>
#include <vector>

#include "../kwo_core/cursor.hpp"
#include "../kwo_core/text.hpp"
#include "../kwo_core/type_table.hpp"
#include "emit_escape.hpp"
#include "emit_inlines.hpp"
#include "emit_url.hpp"
#include "themed_page.hpp"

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
    explicit BlockWriter(HtmlOut& out, std::vector<TocEntry>* toc = nullptr)
        : out_(out), inlines_(out), toc_(toc) {}

    void write(BlockTree::Run blocks, std::uint8_t level);
    // One block and what it holds; a leaf (most top-level blocks) without a cursor.
    void write_one(const Block& b, std::uint8_t level) {
        BlockTree::Run children;
        if (BlockTree::children(BlockTree::Node{&b, nullptr}, children))
            write(BlockTree::Run{&b, nullptr, 1}, level);
        else
            block(b, level);
    }

private:
    void block(const Block& block, std::uint8_t level);
    void close(const BlockTree::Node& node);

    void section(const Section& s, std::uint8_t level);
    void heading(std::uint8_t level, const Inlines& title);
    void semantic(const SemanticBlock& s);
    void callout(const Callout& c);
    void skill(const SkillBlock& s, std::uint8_t level);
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
    void label(std::string_view type_name);
    bool themed() const { return toc_ != nullptr; }

    HtmlOut& out_;
    InlineWriter inlines_;
    std::vector<TocEntry>* toc_;  // set on the themed page, which labels blocks and lists sections
    std::size_t sections_ = 0;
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
        // Sections deepen the headings of what they hold; other containers keep the level,
        // except on the themed page, where a skill container's title heads its children.
        bool deepens = node.block && (std::holds_alternative<Section>(node.block->kind) ||
                                      (themed() && std::holds_alternative<SkillBlock>(node.block->kind)));
        levels_.push_back(deepens && here != kLevelLimit ? static_cast<std::uint8_t>(here + 1) : here);
    }
}

// A new block kind needs its case below.
static_assert(std::variant_size_v<BlockKindVariant> == 13);

void BlockWriter::block(const Block& b, std::uint8_t level) {
    const BlockKind& kind = b.kind;
    switch (kind.index()) {
        case kBlockIndex<Paragraph>: wrapped("<p>", std::get_if<Paragraph>(&kind)->content, "</p>\n"); break;
        case kBlockIndex<Section>: section(*std::get_if<Section>(&kind), level); break;
        case kBlockIndex<SemanticBlock>: semantic(*std::get_if<SemanticBlock>(&kind)); break;
        case kBlockIndex<Callout>: callout(*std::get_if<Callout>(&kind)); break;
        case kBlockIndex<Table>: table(*std::get_if<Table>(&kind)); break;
        case kBlockIndex<Figure>: figure(*std::get_if<Figure>(&kind)); break;
        case kBlockIndex<Audio>: audio(*std::get_if<Audio>(&kind)); break;
        case kBlockIndex<Video>: video(*std::get_if<Video>(&kind)); break;
        case kBlockIndex<CodeBlock>: code(*std::get_if<CodeBlock>(&kind)); break;
        case kBlockIndex<BlockQuote>: out_ += "<blockquote>\n"; break;
        case kBlockIndex<List>: out_ += std::get_if<List>(&kind)->ordered ? "<ol>" : "<ul>"; break;
        case kBlockIndex<SkillBlock>: skill(*std::get_if<SkillBlock>(&kind), level); break;
        default: out_ += "<hr>\n"; break;  // a thematic break
    }
}

void BlockWriter::close(const BlockTree::Node& node) {
    if (node.item) {
        out_ += "</li>";
        return;
    }
    const BlockKind& kind = node.block->kind;
    switch (kind.index()) {
        case kBlockIndex<Section>: out_ += "</section>\n"; break;
        case kBlockIndex<BlockQuote>: out_ += "</blockquote>\n"; break;
        case kBlockIndex<List>: out_ += std::get_if<List>(&kind)->ordered ? "</ol>\n" : "</ul>\n"; break;
        default: out_ += "</div>\n"; break;  // a skill block
    }
}

void BlockWriter::section(const Section& s, std::uint8_t level) {
    if (themed()) {
        // Every section gets an anchor for the table of contents.
        std::string id = s.attrs.id ? *s.attrs.id : "kwo-section-" + std::to_string(++sections_);
        toc_->push_back({level, id, inlines_to_text(s.title, TextStyle::Plain)});
        out_ += "<section";
        attribute("id", id);
        out_ += '>';
    } else {
        start_tag("section", s.attrs);
    }
    heading(level, s.title);
}

void BlockWriter::heading(std::uint8_t level, const Inlines& title) {
    char digit = static_cast<char>('0' + std::min(level, kDeepestHeading));
    out_ += "<h";
    out_ += digit;
    out_ += '>';
    inlines(title);
    out_ += "</h";
    out_ += digit;
    out_ += '>';
}

void BlockWriter::semantic(const SemanticBlock& s) {
    classed_div(row_of(s.block_type).html_class, s.attrs);
    if (themed()) label(row_of(s.block_type).json);
    if (s.title) wrapped("<strong>", *s.title, "</strong>");
    wrapped("<p>", s.content, "</p>");
    out_ += "</div>\n";
}

void BlockWriter::callout(const Callout& c) {
    // A callout's id is not written: the importer reads callouts by class alone.
    out_ += "<aside class=\"";
    out_ += "kwo-callout ";
    out_ += row_of(c.callout_type).html_class;
    out_ += '"';
    if (themed()) {
        out_ += " role=\"note\">";
        label(row_of(c.callout_type).json);
    } else {
        out_ += '>';
    }
    wrapped("<p>", c.content, "</p>");
    out_ += "</aside>\n";
}

void BlockWriter::skill(const SkillBlock& s, std::uint8_t level) {
    classed_div(row_of(s.skill_type).html_class, s.attrs);
    if (themed()) {
        // On the themed page the title keeps the outline: it is a heading of this level.
        label(row_of(s.skill_type).json);
        if (s.title) heading(level, *s.title);
    }
    // A skill block's own title is h3 at any depth; its children keep the parent level.
    else if (s.title) wrapped("<h3>", *s.title, "</h3>");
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

bool is_class_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The language as one class word: its first word, since white space would start a
// second class ("python title" gives "language-python").
std::string_view language_word(std::string_view lang) {
    std::size_t start = 0;
    while (start < lang.size() && is_class_separator(lang[start])) ++start;
    std::size_t end = start;
    while (end < lang.size() && !is_class_separator(lang[end])) ++end;
    return lang.substr(start, end - start);
}

void BlockWriter::code(const CodeBlock& c) {
    out_ += "<pre><code";
    if (c.lang && !language_word(*c.lang).empty()) {
        out_ += " class=\"language-";
        text(language_word(*c.lang));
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

// The readable name of a block type: "RedFlag" reads "Red flag".
void BlockWriter::label(std::string_view type_name) {
    out_ += "<p class=\"kwo-label\">";
    for (std::size_t i = 0; i < type_name.size(); ++i) {
        char c = type_name[i];
        if (i > 0 && c >= 'A' && c <= 'Z') {
            out_ += ' ';
            c = static_cast<char>(c - 'A' + 'a');
        }
        out_ += c;
    }
    out_ += "</p>";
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

void write_head(HtmlOut& out, const StringMap& metadata) {
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n  <title>";
    if (auto title = metadata.find("title"); title != metadata.end())
        append_escaped_html(out, title->second);
    out += "</title>\n";
    // The description comes from `summary`; a `description` key is not used.
    if (auto summary = metadata.find("summary"); summary != metadata.end()) {
        out += "  <meta name=\"description\" content=\"";
        append_escaped_html(out, summary->second);
        out += "\">\n";
    }
    out += "</head>\n";
}

// Room for the page of `doc` in most cases: the source it came from (the end of its
// last block). Spans read from a JSON IR are the caller's word, so the hint is
// capped; past it the string grows as usual.
constexpr std::uint64_t kMaxSourceHint = std::uint64_t{1} << 28;

std::size_t source_size_hint(const Document& doc) {
    std::uint64_t source = doc.blocks.empty() ? 0 : doc.blocks.back().span.end;
    return static_cast<std::size_t>(std::min(source, kMaxSourceHint));
}

}  // namespace

std::string render_themed_body(const Document& doc, std::vector<TocEntry>& toc) {
    StringOut out(4096);
    BlockWriter(out, &toc).write(BlockTree::run(doc.blocks), kTopLevel);
    return std::move(out).take();
}

struct HtmlPageWriter::Blocks {
    explicit Blocks(HtmlOut& out) : writer(out) {}
    BlockWriter writer;
};

HtmlPageWriter::HtmlPageWriter(HtmlOut& out) : out_(out), blocks_(std::make_unique<Blocks>(out)) {}

HtmlPageWriter::~HtmlPageWriter() = default;

void HtmlPageWriter::head(const StringMap& metadata) {
    write_head(out_, metadata);
    out_ += "<body>\n";
}

// Every top-level block at heading level 2.
void HtmlPageWriter::block(const Block& block) {
    blocks_->writer.write_one(block, kTopLevel);
}

void HtmlPageWriter::end() { out_ += "</body>\n</html>\n"; }

std::string render_html(const Document& doc) {
    StringOut out(HtmlPageWriter::page_reserve(source_size_hint(doc)));
    HtmlPageWriter page(out);
    page.head(doc.metadata);
    for (const Block& block : doc.blocks) page.block(block);
    page.end();
    return std::move(out).take();
}

}  // namespace kwo_html
