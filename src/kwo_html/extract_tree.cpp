// The extractor's flat page array: one walk down builds it and drops what is
// never content, one pass back up sums each subtree.
#include "extract_tree.hpp"

#include "import_reader.hpp"

namespace kwo_html::extract {

namespace {

// Only these five ASCII bytes count as white space, so vertical tab, no-break space and other
// Unicode spaces are counted as letters by every caller.
bool is_ascii_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Boxes the names of which say comment, sidebar and the like are still read
// inside these: their names there describe cells and code, not page parts.
bool protects_names(dom::Tag tag) {
    return tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_CODE || tag == GUMBO_TAG_PRE;
}

bool is_input(dom::Tag tag) {
    return tag == GUMBO_TAG_INPUT || tag == GUMBO_TAG_SELECT || tag == GUMBO_TAG_TEXTAREA ||
           tag == GUMBO_TAG_BUTTON;
}

bool is_embed(dom::Tag tag) {
    return tag == GUMBO_TAG_EMBED || tag == GUMBO_TAG_OBJECT || tag == GUMBO_TAG_IFRAME;
}

// Lazy-loading pages put the real image in a noscript element after its
// placeholder. Such a noscript, holding one image and no text, is read as
// that image; any other noscript is dropped.
bool holds_only_an_image(const dom::Element& el) {
    // Counts image children. Any second image, any non-image child element, or any text with a
    // non-space byte ends the test early with false.
    std::size_t images = 0;
    for (std::size_t i = 0; i < el.child_count(); ++i) {
        dom::Node child = el.child(i);
        if (child.kind() == dom::NodeKind::Text) {
            for (char c : child.text())
                if (!is_ascii_space(static_cast<unsigned char>(c))) return false;
        } else if (auto img = child.as_element()) {
            // The pre-increment means a second img fails the test at once. Child nodes that are
            // neither text nor elements are passed over.
            if (!img->is(GUMBO_TAG_IMG) || ++images > 1) return false;
        }
    }
    return images == 1;
}

// `names_protected` says whether a table, code or pre element is open above this one. The
// element's own tag does not protect itself. Role, aside, footer, hidden and chrome-role drops
// apply even under protection; only the unlikely-name rule yields to it.
bool drops_element(const dom::Element& el, const PageNode& node, const Rules& rules,
                   bool names_protected) {
    switch (node.role) {
        case TagRole::Dropped:
        case TagRole::Chrome: return true;
        default: break;
    }
    // A side panel or a footer is never the story; a KWO callout is written as an aside.
    if (node.tag == GUMBO_TAG_ASIDE && !el.has_class("kwo-callout")) return true;
    if (node.tag == GUMBO_TAG_FOOTER) return true;
    if ((rules.drop_hidden && is_hidden(el)) || has_chrome_role(el)) return true;
    // Body and a elements are never dropped for their names alone, so an unlikely class on body
    // cannot empty the whole page.
    return rules.strip_unlikely && node.hints.unlikely && !names_protected &&
           node.tag != GUMBO_TAG_BODY && node.tag != GUMBO_TAG_A;
}

// The tests run in order and the first that decides wins. Explicit markers rule out layout tables
// before any counting. Header-like parts or a summary then prove a data table. A table holding
// other tables is treated as layout.
bool is_data_table(const dom::Element& table, const Totals& below) {
    if (auto role = table.attr("role"); role && *role == "presentation") return false;
    if (auto flag = table.attr("datatable"); flag && *flag == "0") return false;
    if (table.attr("summary") || below.table_marks > 0) return true;
    if (below.tables > 0) return false;  // a layout table holding tables
    if (below.rows >= 10) return true;
    // Columns are an integer average. For 3 rows and 12 cells that gives 4 columns and 12 cells in
    // all, more than 10, so true. For 2 rows and 8 cells it gives 4 columns and 8 cells, so false.
    // With no rows, every cell counts as one column.
    std::uint32_t columns = below.rows ? below.cells / below.rows : below.cells;
    return columns > 4 || below.rows * columns > 10;
}

// The element's own share of its totals, once its subtree is summed.
void finish_own_totals(PageNode& p) {
    // Called only after all of the element's children have been added into `p.totals`, so `chars`,
    // `has_block` and the table counts already cover the whole subtree.
    Totals& t = p.totals;
    switch (p.tag) {
        case GUMBO_TAG_P: ++t.paragraphs; break;
        // The bool adds 0 or 1, so an image whose source is a placeholder is not counted.
        case GUMBO_TAG_IMG: t.images += !is_placeholder(image_source(p.element())); break;
        case GUMBO_TAG_LI: ++t.list_items; break;
        case GUMBO_TAG_A: {
            auto href = p.element().attr("href");
            bool in_page = href && !href->empty() && href->front() == '#';
            // A link's text replaces, rather than adds to, the link characters summed from below.
            // An in-page link with 100 characters weighs 30; any other link weighs 100.
            t.link_chars = static_cast<float>(t.chars) * (in_page ? 0.3f : 1.0f);
            break;
        }
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL: t.list_chars = t.chars; break;
        case GUMBO_TAG_TR: ++t.rows; break;
        // `has_block` here is the cell's own subtree flag, so `block_cells` counts cells that hold
        // a block element.
        case GUMBO_TAG_TD: ++t.cells, t.block_cells += t.has_block; break;
        case GUMBO_TAG_TH: ++t.cells, ++t.table_marks, t.block_cells += t.has_block; break;
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TFOOT:
        case GUMBO_TAG_COL:
        case GUMBO_TAG_COLGROUP:
        case GUMBO_TAG_CAPTION: ++t.table_marks; break;
        case GUMBO_TAG_TABLE:
            // The totals include nested tables, so `below.tables` is non-zero exactly when this
            // table holds another table.
            p.is_data_table = is_data_table(p.element(), t);
            ++t.tables;
            if (p.is_data_table) ++t.data_tables;
            break;
        default:
            if (heading_level(p.tag)) t.heading_chars = t.chars;
            break;
    }
}

bool is_block_role(TagRole role) {
    return role == TagRole::Container || role == TagRole::Block || role == TagRole::Paragraph ||
           role == TagRole::Heading;
}

// `has_block` is not summed here; `add_totals` sets it separately, because only kept elements pass
// it upward.
void add_into(Totals& into, const Totals& t) {
    into.chars += t.chars;
    into.letters += t.letters;
    into.commas += t.commas;
    into.link_chars += t.link_chars;
    into.heading_chars += t.heading_chars;
    into.list_chars += t.list_chars;
    into.paragraphs += t.paragraphs;
    into.images += t.images;
    into.list_items += t.list_items;
    into.inputs += t.inputs;
    into.embeds += t.embeds;
    into.tables += t.tables;
    into.data_tables += t.data_tables;
    into.rows += t.rows;
    into.cells += t.cells;
    into.table_marks += t.table_marks;
    into.block_cells += t.block_cells;
}

}  // namespace

// Counts code points by skipping UTF-8 continuation bytes. A run of white space counts as one
// character, including a leading run. For "a␠␠b" the result is 3 and `letters` is 2.
std::uint32_t count_chars(std::string_view text, std::uint32_t& letters) {
    std::uint32_t n = 0;
    letters = 0;
    bool in_space = false;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        bool space = is_ascii_space(c);
        if (!space || !in_space) ++n;
        if (!space) ++letters;
        in_space = space;
    }
    return n;
}

// Each bounds check keeps a multi-byte test from reading past the end when the text ends
// mid-sequence.
std::uint32_t count_commas(std::string_view text) {
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ',') {
            ++n;
        } else if (c == 0xD8 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x8C) {
            ++n;  // U+060C Arabic comma
        } else if (c == 0xEF && i + 2 < text.size()) {
            unsigned char b = static_cast<unsigned char>(text[i + 1]);
            unsigned char d = static_cast<unsigned char>(text[i + 2]);
            // U+FF0C fullwidth, U+FE50 small, U+FE10 and U+FE11 vertical commas
            if ((b == 0xBC && d == 0x8C) || (b == 0xB9 && d == 0x90) ||
                (b == 0xB8 && (d == 0x90 || d == 0x91)))
                ++n;
        }
    }
    return n;
}

// `add_totals` needs every node and its `end` in place, so it must run after `build`.
PageTree::PageTree(const dom::Document& page, const Rules& rules) {
    build(page.node(), rules);
    add_totals();
}

void PageTree::build(const GumboNode* document, const Rules& rules) {
    // One frame per open parent: its child vector, the next child to visit, its index in `nodes_`
    // and whether it raised `protecting`.
    struct Open {
        const GumboVector* children;
        unsigned next;
        std::uint32_t index;
        bool protects;
    };
    // The document itself gets no array entry. Its frame carries `kNoNode`, so top-level nodes get
    // no parent.
    std::vector<Open> stack{{&document->v.document.children, 0, kNoNode, false}};
    // The number of open table, code and pre ancestors. The count is raised when such an element
    // is pushed and lowered when its frame is popped.
    unsigned protecting = 0;
    while (!stack.empty()) {
        Open& top = stack.back();
        if (top.next == top.children->length) {
            // When a frame is exhausted, every node of its subtree has been appended, so the
            // current size is one past its last node.
            if (top.index != kNoNode) nodes_[top.index].end = static_cast<std::uint32_t>(nodes_.size());
            if (top.protects) --protecting;
            stack.pop_back();
            continue;
        }
        auto* n = static_cast<const GumboNode*>(top.children->data[top.next++]);
        const std::uint32_t parent = top.index;
        const auto index = static_cast<std::uint32_t>(nodes_.size());
        PageNode p;
        p.node = n;
        p.parent = parent;
        p.end = index + 1;
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE ||
            n->type == GUMBO_NODE_CDATA) {
            // Text directly under the document is not stored, which keeps every stored text node
            // with a parent.
            if (parent == kNoNode) continue;
            std::string_view text = n->v.text.text;
            p.totals.chars = count_chars(text, p.totals.letters);
            p.totals.commas = count_commas(text);
            nodes_.push_back(p);
            continue;
        }
        // Comments and any other node kinds are left out of the array entirely.
        if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) continue;
        dom::Element el(n);
        p.is_element = true;
        p.tag = el.tag();
        p.role = tag_role(p.tag);
        if (p.tag == GUMBO_TAG_NOSCRIPT && holds_only_an_image(el)) p.role = TagRole::Phrasing;
        p.hints = name_hints(el);
        // `protecting` still counts ancestors only, because this element's own frame is not pushed
        // until below.
        p.dropped = drops_element(el, p, rules, protecting > 0);
        // Only the first body found is kept.
        if (p.tag == GUMBO_TAG_BODY && body_ == kNoNode) body_ = index;
        nodes_.push_back(p);
        // The children of a dropped or empty element are never walked, so its `end` stays at index
        // + 1 and its subtree is absent from the array.
        if (p.dropped || n->v.element.children.length == 0) continue;
        bool protects = protects_names(p.tag);
        if (protects) ++protecting;
        // `top` is not read after this push, which may move the vector's storage.
        stack.push_back({&n->v.element.children, 0, index, protects});
    }
}

void PageTree::add_totals() {
    // Every child has a larger index than its parent, so walking backward finishes each subtree
    // before its parent takes in its totals.
    for (std::size_t k = nodes_.size(); k-- > 0;) {
        PageNode& p = nodes_[k];
        if (p.dropped) {
            // A dropped node keeps only whether it is itself an input or an embed; it has no
            // children in the array to add.
            p.totals = Totals{};
            p.totals.inputs = is_input(p.tag) ? 1 : 0;
            p.totals.embeds = is_embed(p.tag) ? 1 : 0;
        } else if (p.is_element) {
            finish_own_totals(p);
        }
        if (p.parent == kNoNode) continue;
        PageNode& parent = nodes_[p.parent];
        add_into(parent.totals, p.totals);
        // Dropped elements and text never raise the parent's `has_block`. A kept element raises it
        // when it is a block itself or holds one.
        if (!p.dropped && p.is_element && (p.totals.has_block || is_block_role(p.role)))
            parent.totals.has_block = true;
    }
}

std::string PageTree::text_of(std::uint32_t i) const {
    std::string out;
    // Starting in space drops leading white space; each later run becomes one space.
    bool in_space = true;
    for (std::uint32_t k = i; k < nodes_[i].end; ++k) {
        const PageNode& p = nodes_[k];
        if (p.dropped) {
            // Jumps past the dropped node's subtree; the loop's increment lands on `p.end`.
            k = p.end - 1;
            continue;
        }
        if (p.is_element) continue;
        for (unsigned char c : std::string_view(p.node->v.text.text)) {
            if (is_ascii_space(c)) {
                if (!in_space) out += ' ';
                in_space = true;
            } else {
                out += static_cast<char>(c);
                in_space = false;
            }
        }
    }
    // At most one trailing space can remain, because runs are already collapsed.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace kwo_html::extract
