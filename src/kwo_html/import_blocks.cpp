// Readers of single block elements: sections, tables, figures, audio, video,
// preformatted code and list items.
#include "../kwo_core/unicode.hpp"
#include "import_reader.hpp"

namespace kwo_html {

using namespace kwo_core;

namespace {

// A table's rows and cells are searched at any depth, so cells of tables nested
// in its cells count as its own. Each level of such nesting multiplies the
// work, so the search looks into at most this many nested tables.
constexpr std::size_t kNestedTableLimit = 3;

// The depths of open tables are compared with the walk's depth to tell when the walk has left a
// table. A nested table beyond the limit can still match the selector itself, but nothing inside
// it is searched.
template <class Fn>
void for_each_table_match(dom::Element root, const dom::Selector& selector, Fn&& fn) {
    std::vector<std::size_t> open_tables;  // depths of the tables around the walk
    dom::walk_descendants(root.raw(), [&](dom::Node node, std::size_t depth) {
        while (!open_tables.empty() && open_tables.back() >= depth) open_tables.pop_back();
        auto el = node.as_element();
        if (!el) return dom::Walk::Continue;
        if (selector.matches(*el)) fn(*el);
        if (el->is(GUMBO_TAG_TABLE)) {
            open_tables.push_back(depth);
            if (open_tables.size() > kNestedTableLimit) return dom::Walk::SkipChildren;
        }
        return dom::Walk::Continue;
    });
}

// Keeps an absent attribute (nullopt) apart from an empty one ("").
std::optional<std::string> optional_attr(dom::Element element, const char* name) {
    if (auto value = element.attr(name)) return std::string(*value);
    return std::nullopt;
}

std::optional<std::string> language_of(dom::Element code) {
    constexpr std::string_view kPrefix = "language-";
    // The first class with the prefix wins: "language-cpp" gives "cpp", and a bare "language-"
    // gives an empty string.
    for (std::string_view c : code.classes()) {
        if (c.size() >= kPrefix.size() && c.substr(0, kPrefix.size()) == kPrefix)
            return std::string(c.substr(kPrefix.size()));
    }
    return std::nullopt;
}

}  // namespace

std::optional<Inlines> HtmlReader::caption_from(dom::Element element,
                                                const dom::Selector& selector) {
    // The first match is used. A caption that reads to no inlines counts as none.
    auto found = dom::first_match(element, selector);
    if (!found) return std::nullopt;
    Inlines caption = parse_inlines(*found);
    if (caption.empty()) return std::nullopt;
    return caption;
}

Block HtmlReader::parse_section(dom::Element element) {
    Section section{id_attrs(element), {}, {}};
    bool title_taken = false;
    // Only element children are read, so text lying directly in the section is not kept. Only the
    // first heading child becomes the title; any later heading is read as a block.
    for (std::size_t i = 0; i < element.child_count(); ++i) {
        auto child = element.child(i).as_element();
        if (!child) continue;
        if (!title_taken && heading_level(child->tag())) {
            section.title = parse_inlines(*child);
            title_taken = true;
            continue;
        }
        for (Block& block : parse_single_element(*child))
            section.children.push_back(std::move(block));
    }
    return make_block(std::move(section));
}

std::vector<Inlines> HtmlReader::read_cells(dom::Element row, const dom::Selector& cell) {
    std::vector<Inlines> cells;
    for_each_table_match(row, cell, [&](dom::Element el) { cells.push_back(parse_inlines(el)); });
    return cells;
}

Block HtmlReader::parse_table(dom::Element element) {
    Table table{id_attrs(element), caption_from(element, dom::selectors::caption()), {}, {}};
    // Headers come only from th cells of the first row of the first thead. Td cells there are not
    // read.
    if (auto thead = dom::first_match(element, dom::selectors::thead())) {
        if (auto row = dom::first_match(*thead, dom::selectors::tr()))
            table.headers = read_cells(*row, dom::selectors::th());
    }
    // Only the first tbody is searched. Rows without td cells are still added here, as empty rows,
    // unlike in the branch below.
    if (auto tbody = dom::first_match(element, dom::selectors::tbody())) {
        for_each_table_match(*tbody, dom::selectors::tr(), [&](dom::Element row) {
            table.rows.push_back(read_cells(row, dom::selectors::td()));
        });
    } else {
        // Rows outside a body: those of the head are headers, and rows without
        // data cells are left out.
        for_each_table_match(element, dom::selectors::tr(), [&](dom::Element row) {
            auto parent = row.parent_element();
            // Only a thead that is the row's direct parent excludes it.
            if (parent && parent->is(GUMBO_TAG_THEAD)) return;
            Row cells = read_cells(row, dom::selectors::td());
            if (!cells.empty()) table.rows.push_back(std::move(cells));
        });
    }
    return make_block(std::move(table));
}

Block HtmlReader::parse_figure(dom::Element element) {
    Figure figure{id_attrs(element), std::nullopt, {}, {}};
    if (auto img = dom::first_match(element, dom::selectors::img())) {
        figure.src = attr_or_empty(*img, "src");
        figure.meta.alt = optional_attr(*img, "alt");
        figure.meta.width = parse_unsigned(img->attr("width"));
        figure.meta.height = parse_unsigned(img->attr("height"));
    }
    figure.caption = caption_from(element, dom::selectors::figcaption());
    return make_block(std::move(figure));
}

Block HtmlReader::parse_audio(dom::Element element) {
    Audio audio{id_attrs(element), std::nullopt, attr_or_empty(element, "src"), {}};
    // The first source's type is taken even when the src came from the element itself.
    if (auto source = dom::first_match(element, dom::selectors::source())) {
        if (audio.src.empty()) audio.src = attr_or_empty(*source, "src");
        audio.meta.mime = optional_attr(*source, "type");
    }
    // The caption is the first p found inside the element.
    audio.caption = caption_from(element, dom::selectors::p());
    return make_block(std::move(audio));
}

// Source elements of a video are not read: only its own src names the file.
Block HtmlReader::parse_video(dom::Element element) {
    Video video{id_attrs(element), std::nullopt, attr_or_empty(element, "src"), {}};
    video.meta.width = parse_unsigned(element.attr("width"));
    video.meta.height = parse_unsigned(element.attr("height"));
    video.meta.poster = optional_attr(element, "poster");
    video.caption = caption_from(element, dom::selectors::p());
    return make_block(std::move(video));
}

Block HtmlReader::parse_pre(dom::Element element) {
    CodeBlock code;
    // With an inner code element, text of the pre outside that code is not kept.
    if (auto inner = dom::first_match(element, dom::selectors::code())) {
        code.lang = language_of(*inner);
        code.code = inner->descendant_text();
    } else {
        code.code = element.descendant_text();
    }
    return make_block(std::move(code));
}

std::vector<ListItem> HtmlReader::parse_list_items(dom::Element list) {
    std::vector<ListItem> items;
    // `level` guards the recursion through nested lists. Past the depth limit, the whole list
    // becomes one item of plain text, or no item when it has no text.
    Level level(depth_);
    if (level.too_deep()) {
        std::string text = list.descendant_text();
        if (!text.empty()) items.push_back(ListItem{Inlines{Text{std::move(text)}}, {}});
        return items;
    }
    for (std::size_t i = 0; i < list.child_count(); ++i) {
        auto li = list.child(i).as_element();
        // Only direct li children are items. Each item is kept even when it has no content.
        if (!li || !li->is(GUMBO_TAG_LI)) continue;
        ListItem item;
        for (std::size_t k = 0; k < li->child_count(); ++k) {
            dom::Node node = li->child(k);
            auto el = node.as_element();
            // A list directly inside the item becomes a child block. Any other element, a p
            // included, joins the item's inline content.
            if (el && (el->is(GUMBO_TAG_UL) || el->is(GUMBO_TAG_OL))) {
                item.children.push_back(
                    make_block(List{el->is(GUMBO_TAG_OL), parse_list_items(*el)}));
            } else if (el) {
                parse_inline_node(node, item.content);
            } else if (node.kind() == dom::NodeKind::Text && !is_blank(node.text())) {
                item.content.push_back(Text{std::string(node.text())});
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace kwo_html
