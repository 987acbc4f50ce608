// The document pass of the HTML importer: KWO detection, page metadata, the
// choice of the element whose children are read, the block dispatch by element
// name and the grouping of blocks under headings.
#include "importer.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "../kwo_core/unicode.hpp"
#include "import_reader.hpp"
#include "readability.hpp"

namespace kwo_html {

using namespace kwo_core;

namespace {

// Whether `class="kwo-` or `class='kwo-` occurs: each "k" is a candidate (a rare
// letter, found by memchr), checked for the rest and for what stands in front of it.
bool page_uses_kwo_classes(std::string_view source) {
    constexpr std::string_view kName = "kwo-", kAttr = "class=";
    // 7 bytes: the six of "class=" and one quote.
    constexpr std::size_t kBefore = kAttr.size() + 1;  // the attribute name and a quote
    const char* begin = source.data();
    const char* end = begin + source.size();
    // Starting 7 bytes in keeps k[-1] and k - kBefore inside the buffer; a source shorter than
    // that skips the loop and gives false.
    for (const char* at = begin + std::min(kBefore, source.size()); at < end;) {
        auto* k = static_cast<const char*>(std::memchr(at, 'k', end - at));
        // With fewer than four bytes after this "k", no full "kwo-" can follow, and no later "k"
        // has more room.
        if (!k || end - k < static_cast<std::ptrdiff_t>(kName.size())) return false;
        // For `class="kwo-note"` the "k" is at offset 7, k[-1] is '"' and the 7 bytes before it
        // start with "class=". Spaces around "=" or an upper-case attribute name do not match.
        if (std::string_view(k, kName.size()) == kName && (k[-1] == '"' || k[-1] == '\'') &&
            std::string_view(k - kBefore, kAttr.size()) == kAttr)
            return true;
        // Move past this "k" so memchr finds the next one.
        at = k + 1;
    }
    return false;
}

void set_trimmed(StringMap& metadata, const char* key, std::string_view value) {
    std::string_view trimmed = trim(value);
    // A value that is blank after trimming leaves the key unset.
    if (!trimmed.empty()) metadata[key] = std::string(trimmed);
}

// The first title and the first meta description, found in one walk (a page without a
// description is walked once, not twice).
void read_page_metadata(const dom::Document& page, StringMap& metadata) {
    std::optional<dom::Element> title, meta;
    dom::walk_descendants(page.node(), [&](dom::Node node, std::size_t) {
        if (auto el = node.as_element()) {
            // Each slot is filled only while empty, so the first title and the first description
            // meta in walk order win.
            if (!title && dom::selectors::title().matches(*el)) title = el;
            else if (!meta && dom::selectors::meta_description().matches(*el)) meta = el;
        }
        // The walk ends early only once both are found; otherwise the whole tree is visited.
        return title && meta ? dom::Walk::Stop : dom::Walk::Continue;
    });
    if (title) set_trimmed(metadata, "title", title->descendant_text());
    if (meta) {
        // A description meta without a content attribute gives no summary.
        if (auto content = meta->attr("content")) set_trimmed(metadata, "summary", *content);
    }
}

// Only the direct children of the body are tested for chrome; whatever is kept
// is read on its own, so headings inside a kept container group among
// themselves.
Blocks read_stripped_body(HtmlReader& reader, dom::Element body) {
    RawBlocks raw;
    for (std::size_t i = 0; i < body.child_count(); ++i) {
        auto child = body.child(i).as_element();
        // Text and comment nodes directly in the body are dropped, as are chrome elements.
        if (!child || is_chrome_element(*child)) continue;
        if (std::uint8_t level = heading_level(child->tag())) {
            // A heading stays raw so it can take the following siblings as its children;
            // parse_single_element would give it an empty section.
            raw.push_back(RawHeading{level, reader.parse_inlines(*child), element_id(*child)});
            continue;
        }
        // parse_single_element applies the nesting cap and opens transparent containers through
        // parse_children, so a kept container's headings group only among its own blocks.
        for (Block& block : reader.parse_single_element(*child)) raw.push_back(std::move(block));
    }
    return group_headings_into_sections(std::move(raw));
}

Blocks read_page_blocks(const dom::Document& page, HtmlReader& reader, bool strip_chrome) {
    if (strip_chrome) {
        ContentRoot found = find_content_root(page);
        // Content reads the chosen root's children with normal grouping. BodyOnly filters the
        // body's direct children first. Any other outcome falls through to the root element.
        if (found.outcome == ContentRoot::Content) return reader.parse_children(*found.element);
        if (found.outcome == ContentRoot::BodyOnly) return read_stripped_body(reader, *found.element);
    } else if (auto body = page.first_match(dom::selectors::body())) {
        return reader.parse_children(*body);
    }
    // This is also the fallback when stripping finds no root or there is no body; a page without a
    // root element gives no blocks.
    if (auto root = page.root()) return reader.parse_children(*root);
    return {};
}

}  // namespace

HtmlImportResult import_html(std::string_view source, bool strip_chrome) {
    dom::Document page(source);
    return import_html(page, source, strip_chrome);
}

HtmlImportResult import_html(const dom::Document& page, std::string_view source, bool strip_chrome) {
    // The scan runs over the raw source text, not the parsed tree, so any matching class attribute
    // anywhere turns on the KWO readers for the whole page.
    bool is_kwo = page_uses_kwo_classes(source);
    HtmlImportResult result;
    Document& doc = result.document;
    read_page_metadata(page, doc.metadata);
    HtmlReader reader(is_kwo);
    doc.blocks = read_page_blocks(page, reader, strip_chrome);
    doc.metadata["_kwo_source_format"] = "html";
    doc.metadata["_kwo_import_mode"] =
        is_kwo ? "kwo-roundtrip" : (strip_chrome ? "readability" : "generic");
    return result;
}

// ---- block dispatch ------------------------------------------------------------

HtmlReader::ElementRead HtmlReader::read_element(dom::Element el) {
    ElementRead read;
    auto one = [&](BlockKind kind) {
        read.kind = ElementRead::OneBlock;
        read.block = make_block(std::move(kind));
        // Every caller returns this result at once, so `read` is never used after it is moved
        // from.
        return std::move(read);
    };
    auto paragraph_if_any = [&]() {
        Inlines content = parse_inlines(el);
        // An element without inline content returns kind Nothing, so empty paragraphs and empty
        // unknown elements add no block.
        if (content.empty()) return std::move(read);
        return one(Paragraph{std::move(content)});
    };
    // Headings are tested before the switch and returned raw, so the caller decides how to group
    // them.
    if (std::uint8_t level = heading_level(el.tag())) {
        read.kind = ElementRead::Heading;
        read.heading = RawHeading{level, parse_inlines(el), element_id(el)};
        return read;
    }
    switch (el.tag()) {
        case GUMBO_TAG_P: return paragraph_if_any();
        case GUMBO_TAG_UL: return one(List{false, parse_list_items(el)});
        case GUMBO_TAG_OL: return one(List{true, parse_list_items(el)});
        case GUMBO_TAG_HR: return one(ThematicBreak{});
        // These cases break to the shared tail, which marks the block set here as OneBlock.
        case GUMBO_TAG_PRE: read.block = parse_pre(el); break;
        case GUMBO_TAG_TABLE: read.block = parse_table(el); break;
        case GUMBO_TAG_FIGURE: read.block = parse_figure(el); break;
        case GUMBO_TAG_AUDIO: read.block = parse_audio(el); break;
        case GUMBO_TAG_VIDEO: read.block = parse_video(el); break;
        case GUMBO_TAG_SECTION: read.block = parse_section(el); break;
        case GUMBO_TAG_BLOCKQUOTE: return one(BlockQuote{parse_children(el)});
        case GUMBO_TAG_DIV:
            // A div becomes a block only on a KWO page with a known class. In every other case,
            // including the nesting cap inside try_parse_kwo_div, the div is transparent and its
            // children are read in its place.
            if (is_kwo_) {
                if (auto block = try_parse_kwo_div(el, el.classes())) {
                    read.block = std::move(*block);
                    break;
                }
            }
            read.kind = ElementRead::Transparent;
            return read;
        case GUMBO_TAG_ASIDE:
            if (is_kwo_) {
                ClassList classes = el.classes();
                // An aside is read as a callout only with the "kwo-callout" class; any other aside
                // is transparent.
                if (is_kwo_callout(classes)) {
                    read.block = parse_kwo_callout(el, classes);
                    break;
                }
            }
            read.kind = ElementRead::Transparent;
            return read;
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_ARTICLE:
            read.kind = ElementRead::Transparent;
            return read;
        // Any other element, inline ones such as span included, becomes a paragraph of its inline
        // content.
        default: return paragraph_if_any();
    }
    read.kind = ElementRead::OneBlock;
    return read;
}

// Transparent containers are opened in place by the walk: their headings join
// the grouping of this level, and their depth costs no stack.
RawBlocks HtmlReader::collect_raw_elements(dom::Element element) {
    // The Level raises depth_ for the length of this call. Past kMaxNesting the element is read as
    // its flat text.
    Level level(depth_);
    if (level.too_deep()) return flat_content<RawBlocks>(element);
    RawBlocks out;
    dom::walk_descendants(element.raw(), [&](dom::Node node, std::size_t) {
        auto child = node.as_element();
        // Non-element nodes at this level give nothing. Every element except a transparent one is
        // read whole, so its subtree is skipped. Continue lets the walk descend into a transparent
        // container's children.
        if (!child) return dom::Walk::SkipChildren;
        ElementRead read = read_element(*child);
        switch (read.kind) {
            case ElementRead::Transparent: return dom::Walk::Continue;
            case ElementRead::Heading: out.push_back(std::move(read.heading)); break;
            case ElementRead::OneBlock: out.push_back(std::move(read.block)); break;
            case ElementRead::Nothing: break;
        }
        return dom::Walk::SkipChildren;
    });
    return out;
}

Blocks HtmlReader::parse_children(dom::Element element) {
    return group_headings_into_sections(collect_raw_elements(element));
}

Blocks HtmlReader::parse_single_element(dom::Element element) {
    Level level(depth_);
    if (level.too_deep()) return flat_content<Blocks>(element);
    Blocks out;
    ElementRead read = read_element(element);
    switch (read.kind) {
        // A transparent element goes through parse_children, which counts a further Level.
        case ElementRead::Transparent: return parse_children(element);
        case ElementRead::Heading:
            // A lone heading has no siblings to group with here, so it becomes a section without
            // children.
            out.push_back(make_block(Section{Attrs{std::move(read.heading.id), {}},
                                             std::move(read.heading.inlines), {}}));
            break;
        case ElementRead::OneBlock: out.push_back(std::move(read.block)); break;
        case ElementRead::Nothing: break;
    }
    return out;
}

// ---- grouping ------------------------------------------------------------------

Blocks group_headings_from_refs(RawBlock* first, RawBlock* last) {
    Blocks out;
    RawBlock* i = first;
    while (i != last) {
        if (auto* block = std::get_if<Block>(i)) {
            // Blocks that come before the first heading stay at this level.
            out.push_back(std::move(*block));
            ++i;
            continue;
        }
        RawHeading& heading = std::get<RawHeading>(*i);
        RawBlock* end = i + 1;
        while (end != last) {
            auto* next = std::get_if<RawHeading>(end);
            // The run ends at the next heading of equal or higher rank. For h2, p, h3, p, h2, the
            // first h2 takes [p, h3, p], inside which the h3 takes [p]; the second h2 starts a new
            // section.
            if (next && next->level <= heading.level) break;
            ++end;
        }
        // The run holds only deeper headings, so this recursion is at most six deep.
        Blocks children = group_headings_from_refs(i + 1, end);
        out.push_back(make_block(Section{Attrs{std::move(heading.id), {}},
                                         std::move(heading.inlines), std::move(children)}));
        // The loop resumes at the heading that ended the run, or at `last`.
        i = end;
    }
    return out;
}

Blocks group_headings_into_sections(RawBlocks raw) {
    // `raw` owns the storage while the pointers are in use; its blocks are moved out, and what
    // remains is dropped on return.
    return group_headings_from_refs(raw.data(), raw.data() + raw.size());
}

}  // namespace kwo_html
