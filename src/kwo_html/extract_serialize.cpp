// Writes the chosen content as plain HTML that the importer reads as blocks.
#include <string>
#include <vector>

#include "../kwo_core/depth_limits.hpp"
#include "../kwo_core/unicode.hpp"
#include "emit_escape.hpp"
#include "extract_select.hpp"

namespace kwo_html::extract {

namespace {

using kwo_core::limits::kExtractWrittenDepth;
// Cells of a layout table hold prose: this many characters each on average.
constexpr std::uint32_t kProseCellChars = 100;

bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_void(dom::Tag tag) {
    switch (tag) {
        case GUMBO_TAG_BR:
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_SOURCE:
        case GUMBO_TAG_WBR: return true;
        default: return false;
    }
}

// Inline elements the importer gives a meaning; other inline elements are
// written as spans.
bool keeps_inline_name(dom::Tag tag) {
    switch (tag) {
        case GUMBO_TAG_A:
        case GUMBO_TAG_B:
        case GUMBO_TAG_STRONG:
        case GUMBO_TAG_I:
        case GUMBO_TAG_EM:
        case GUMBO_TAG_CODE:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_SUP:
        case GUMBO_TAG_SUB:
        case GUMBO_TAG_SOURCE: return true;
        default: return false;
    }
}

// Elements the parser reads only inside a table, list or figure: chosen on
// their own, they are written as divisions.
bool needs_context(dom::Tag tag) {
    switch (tag) {
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TFOOT:
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_SUMMARY: return true;
        default: return false;
    }
}

class Writer {
public:
    explicit Writer(const PageTree& tree) : tree_(tree) {}

    void write_root(std::uint32_t root) {
        if (tree_[root].is_phrasing()) {
            if (!has_content(root)) return;
            out_ += "<p>";
            write_node(root, 1);
            out_ += "</p>";
        } else {
            write_element(root, 1, needs_context(tree_[root].tag));
        }
    }
    std::string take() { return std::move(out_); }

private:
    bool has_content(std::uint32_t i) const;
    void write_node(std::uint32_t i, int depth);
    // `as_division`: written as a division whatever the element is.
    void write_element(std::uint32_t i, int depth, bool as_division = false);
    void write_block_children(std::uint32_t i, int depth);
    void write_list_items(std::uint32_t i, int depth);
    bool is_layout_part(const PageNode& n) const;
    bool is_plain_figure(std::uint32_t i) const;
    std::size_t list_items_of(std::uint32_t i) const;
    void write_flow_children(std::uint32_t i, int depth);
    void open_tag(const PageNode& n, std::string_view name);
    void write_attr(const char* name, std::string_view value);
    void write_text(std::string_view text);
    // A block's text ends at its last word.
    void drop_trailing_space() {
        if (!preformatted_ && !out_.empty() && out_.back() == ' ') out_.pop_back();
    }

    const PageTree& tree_;
    std::string out_;
    int preformatted_ = 0;  // open pre elements
    bool at_block_start_ = true;  // nothing but tags written since a block opened
    std::vector<bool> layout_tables_;  // for each open table: true when it only lays out
};

// A table that is not a data table and holds blocks, tables or prose in its
// cells lays out the page: its parts are written as divisions, so its text reads as paragraphs.
bool Writer::is_layout_part(const PageNode& n) const {
    switch (n.tag) {
        case GUMBO_TAG_TABLE:
            return !n.is_data_table && (n.totals.block_cells > 0 || n.totals.tables > 1 ||
                                        n.totals.chars > kProseCellChars * n.totals.cells);
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TFOOT:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
        case GUMBO_TAG_CAPTION: return !layout_tables_.empty() && layout_tables_.back();
        default: return false;
    }
}

// A figure the importer reads whole: images and a caption, no other text.
bool Writer::is_plain_figure(std::uint32_t i) const {
    std::uint32_t caption_letters = 0;
    tree_.for_each_child(i, [&](std::uint32_t c) {
        if (tree_[c].tag == GUMBO_TAG_FIGCAPTION && tree_[c].is_element)
            caption_letters += tree_[c].totals.letters;
    });
    const Totals& t = tree_[i].totals;
    return t.images > 0 && t.letters == caption_letters && !t.tables;
}

std::size_t Writer::list_items_of(std::uint32_t i) const {
    std::size_t n = 0;
    tree_.for_each_child(i, [&](std::uint32_t c) {
        n += tree_[c].is_element && tree_[c].tag == GUMBO_TAG_LI;
    });
    return n;
}

// Content of a list outside its items becomes items of its own.
void Writer::write_list_items(std::uint32_t i, int depth) {
    bool open_item = false;
    tree_.for_each_child(i, [&](std::uint32_t c) {
        const PageNode& n = tree_[c];
        if (n.is_element && n.tag == GUMBO_TAG_LI) {
            if (open_item) out_ += "</li>";
            open_item = false;
            write_element(c, depth);
            return;
        }
        if (!open_item && !has_content(c)) return;
        if (!open_item) out_ += "<li>";
        open_item = true;
        write_node(c, depth);
    });
    if (open_item) out_ += "</li>";
}

// Outside preformatted text every run of white space reads as one space.
void Writer::write_text(std::string_view text) {
    if (preformatted_) {
        append_escaped_html(out_, text);
        return;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        while (i < text.size() && !is_ascii_space(text[i])) ++i;
        if (i > start) at_block_start_ = false;
        append_escaped_html(out_, text.substr(start, i - start));
        if (i == text.size()) break;
        if (!at_block_start_ && (out_.empty() || out_.back() != ' ')) out_ += ' ';
        while (i < text.size() && is_ascii_space(text[i])) ++i;
    }
}

bool Writer::has_content(std::uint32_t i) const { return !tree_[i].is_blank(); }

void Writer::write_attr(const char* name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    append_escaped_html(out_, value);
    out_ += '"';
}

void Writer::open_tag(const PageNode& n, std::string_view name) {
    out_ += '<';
    out_ += name;
    dom::Element el = n.element();
    switch (n.tag) {
        case GUMBO_TAG_A:
            if (auto href = el.attr("href")) write_attr("href", *href);
            break;
        case GUMBO_TAG_IMG:
            write_attr("src", image_source(el));
            for (const char* a : {"alt", "width", "height"})
                if (auto v = el.attr(a)) write_attr(a, *v);
            break;
        case GUMBO_TAG_CODE:
        case GUMBO_TAG_PRE:
            for (std::string_view c : el.classes())
                if (c.starts_with("language-")) {
                    write_attr("class", c);
                    break;
                }
            break;
        case GUMBO_TAG_VIDEO:
        case GUMBO_TAG_AUDIO:
        case GUMBO_TAG_SOURCE:
            for (const char* a : {"src", "type", "poster", "width", "height"})
                if (auto v = el.attr(a)) write_attr(a, *v);
            break;
        default: break;
    }
    out_ += '>';
}

void Writer::write_node(std::uint32_t i, int depth) {
    const PageNode& n = tree_[i];
    if (n.dropped) return;
    if (!n.is_element) {
        write_text(n.node->v.text.text);
        return;
    }
    write_element(i, depth);
}

void Writer::write_element(std::uint32_t i, int depth, bool as_division) {
    const PageNode& n = tree_[i];
    if (n.dropped) return;
    if (depth > kExtractWrittenDepth) {
        // A block's text stays a paragraph: text loose in a container is not read.
        const bool block = !n.is_phrasing();
        if (block) out_ += "<p>";
        append_escaped_html(out_, tree_.text_of(i));
        out_ += block ? "</p>" : " ";
        return;
    }
    if (n.tag == GUMBO_TAG_IMG && is_placeholder(image_source(n.element()))) return;
    std::string_view name;
    bool block_children = false;
    const bool is_list = n.tag == GUMBO_TAG_UL || n.tag == GUMBO_TAG_OL;
    const bool layout = is_layout_part(n);
    if (n.tag == GUMBO_TAG_TABLE) layout_tables_.push_back(layout);
    if (n.is_phrasing()) {
        name = keeps_inline_name(n.tag) ? gumbo_normalized_tagname(n.tag) : "span";
    } else if (as_division || n.role == TagRole::Container || n.role == TagRole::Other || layout ||
               (is_list && list_items_of(i) == 0) ||
               (n.tag == GUMBO_TAG_FIGURE && !is_plain_figure(i))) {
        name = "div";
        block_children = true;
    } else if (n.tag == GUMBO_TAG_BLOCKQUOTE) {
        name = "blockquote";
        block_children = true;
    } else {
        name = gumbo_normalized_tagname(n.tag);
    }
    open_tag(n, name);
    if (is_void(n.tag)) {
        if (n.tag == GUMBO_TAG_IMG || n.tag == GUMBO_TAG_BR) at_block_start_ = n.tag == GUMBO_TAG_BR;
        return;
    }
    if (!n.is_phrasing()) at_block_start_ = true;
    // The parser drops a line feed right after <pre>: one more keeps the first.
    const bool pre = n.tag == GUMBO_TAG_PRE;
    if (pre) out_ += '\n', ++preformatted_;
    if (block_children) write_block_children(i, depth + 1);
    else if (is_list) write_list_items(i, depth + 1);
    else write_flow_children(i, depth + 1);
    if (pre) --preformatted_;
    if (n.tag == GUMBO_TAG_TABLE) layout_tables_.pop_back();
    if (!n.is_phrasing()) drop_trailing_space();
    out_ += "</";
    out_ += name;
    out_ += '>';
}

void Writer::write_flow_children(std::uint32_t i, int depth) {
    tree_.for_each_child(i, [&](std::uint32_t c) { write_node(c, depth); });
}

// Runs of text and inline elements become paragraphs; a second line break in a
// row ends the paragraph instead of breaking the line.
void Writer::write_block_children(std::uint32_t i, int depth) {
    bool in_paragraph = false;
    bool break_pending = false;
    auto close = [&] {
        if (in_paragraph) drop_trailing_space(), out_ += "</p>";
        in_paragraph = break_pending = false;
    };
    tree_.for_each_child(i, [&](std::uint32_t c) {
        const PageNode& n = tree_[c];
        if (!n.is_phrasing()) {
            close();
            write_element(c, depth);
            return;
        }
        if (n.tag == GUMBO_TAG_BR && n.is_element) {
            if (break_pending) close();
            else if (in_paragraph) break_pending = true;
            return;
        }
        if (!has_content(c)) {
            if (in_paragraph && !n.is_element) out_ += ' ';
            return;
        }
        if (break_pending) out_ += "<br>";
        break_pending = false;
        if (!in_paragraph) out_ += "<p>", at_block_start_ = true;
        in_paragraph = true;
        write_node(c, depth);
    });
    close();
}

}  // namespace

std::string write_selection_html(const PageTree& tree, const Selection& selection) {
    Writer writer(tree);
    for (std::uint32_t root : selection.roots) writer.write_root(root);
    return writer.take();
}

}  // namespace kwo_html::extract
