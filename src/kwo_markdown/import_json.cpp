// The JSON IR of an import written straight from the Markdown parser's tree, node by
// node, with no document tree in between. The rules are the tree builder's (importer.cpp),
// on a stack of frames that stand for its builders; what the builder gathers and places
// later is found ahead on the parser's tree, which is random-access:
// - the title (the metadata comes first): the top-level blocks are read up to the first
//   that gives the document a block;
// - an item of a tight list: its paragraphs' inlines are its content, written before its
//   children (the item is walked twice);
// - an image: its alt text is the plain text of what it holds.
#include "importer.hpp"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <cmark-gfm.h>

#include "../kwo_core/json_ir_writer.hpp"
#include "../kwo_core/text.hpp"
#include "import_events.hpp"
#include "import_html.hpp"

namespace kwo_markdown {

namespace importer {

namespace {

using namespace kwo_core;

// Visits `top` and everything under it in document order, without recursion: `enter` on
// each node; a node it returns true for is descended into, then `leave` runs for it.
template <class Enter, class Leave>
void walk(cmark_node* top, Enter&& enter, Leave&& leave) {
    cmark_node* node = top;
    for (;;) {
        if (enter(node)) {
            if (cmark_node* child = first_child(node)) {
                node = child;
                continue;
            }
            leave(node);
        }
        for (;;) {
            if (node == top) return;
            if (cmark_node* next = next_sibling(node)) {
                node = next;
                break;
            }
            node = parent_of(node);
            leave(node);
        }
    }
}

template <class T, class Variant>
struct IndexIn;
template <class T, class... Ts>
struct IndexIn<T, std::variant<Ts...>> {
    static constexpr std::size_t value = [] {
        std::size_t i = 0;
        (void)((std::is_same_v<T, Ts> ? true : (++i, false)) || ...);
        return i;
    }();
};

// The IR names of the kinds written here, from the type table.
template <class Kind>
constexpr std::string_view kBlockName = kBlockKinds[IndexIn<Kind, BlockKindVariant>::value].json;
template <class Kind>
constexpr std::string_view kInlineName = kInlineNames[IndexIn<Kind, InlineVariant>::value];

// Pieces of the layout the import writes for most nodes, each as laid out at depth
// `base` (at a greater depth each line is indented two spaces more per level). A piece
// that opens a value starts where the value is placed.
enum class Piece {
    TextOpen, CodeOpen, SoftBreak, HardBreak, EmphasisOpen, StrongOpen, LinkOpen, LinkUrl,
    ImageOpen, ImageSrc, ObjectEnd, ParagraphOpen, BlockQuoteOpen, ListOpen, OrderedListOpen,
    ItemOpen, ItemChildren, SectionOpen, SectionClose, CodeBlockOpen, CodeBlockCode,
    ThematicBreak, BlockClose,
};

struct PieceText {
    Piece piece;
    std::string_view text;
    std::size_t base;
};

#define KWO_SPAN "\n  \"span\": {\n    \"start\": 0,\n    \"end\": 0\n  }\n}"
#define KWO_ATTRS "\n    \"attrs\": {\n      \"id\": null,\n      \"pairs\": {}\n    },"
constexpr PieceText kPieces[] = {
    {Piece::TextOpen, "{\n  \"type\": \"Text\",\n  \"text\": ", 0},
    {Piece::CodeOpen, "{\n  \"type\": \"InlineCode\",\n  \"code\": ", 0},
    {Piece::SoftBreak, "{\n  \"type\": \"SoftBreak\"\n}", 0},
    {Piece::HardBreak, "{\n  \"type\": \"HardBreak\"\n}", 0},
    {Piece::EmphasisOpen, "{\n  \"type\": \"Emphasis\",\n  \"content\": [", 0},
    {Piece::StrongOpen, "{\n  \"type\": \"Strong\",\n  \"content\": [", 0},
    {Piece::LinkOpen, "{\n  \"type\": \"Link\",\n  \"text\": [", 0},
    {Piece::LinkUrl, ",\n  \"url\": ", 1},
    {Piece::ImageOpen, "{\n  \"type\": \"Image\",\n  \"alt\": ", 0},
    {Piece::ImageSrc, ",\n  \"src\": ", 0},
    {Piece::ObjectEnd, "\n}", 0},
    {Piece::ParagraphOpen, "{\n  \"kind\": {\n    \"type\": \"Paragraph\",\n    \"content\": [", 0},
    {Piece::BlockQuoteOpen, "{\n  \"kind\": {\n    \"type\": \"BlockQuote\",\n    \"content\": [", 0},
    {Piece::ListOpen, "{\n  \"kind\": {\n    \"type\": \"List\",\n    \"ordered\": false,\n    \"items\": [", 0},
    {Piece::OrderedListOpen, "{\n  \"kind\": {\n    \"type\": \"List\",\n    \"ordered\": true,\n    \"items\": [", 0},
    {Piece::ItemOpen, "{\n  \"content\": [", 0},
    {Piece::ItemChildren, ",\n  \"children\": [", 1},
    {Piece::SectionOpen, "{\n  \"kind\": {\n    \"type\": \"Section\"," KWO_ATTRS "\n    \"title\": [", 0},
    {Piece::SectionClose, ",\n    \"children\": []\n  }," KWO_SPAN, 2},
    {Piece::CodeBlockOpen, "{\n  \"kind\": {\n    \"type\": \"CodeBlock\",\n    \"lang\": ", 0},
    {Piece::CodeBlockCode, "," KWO_ATTRS "\n    \"code\": ", 0},
    {Piece::ThematicBreak, "{\n  \"kind\": {\n    \"type\": \"ThematicBreak\"\n  }," KWO_SPAN, 0},
    {Piece::BlockClose, "\n  }," KWO_SPAN, 2},
};
#undef KWO_SPAN
#undef KWO_ATTRS

constexpr bool pieces_in_order() {
    for (std::size_t i = 0; i < std::size(kPieces); ++i)
        if (static_cast<std::size_t>(kPieces[i].piece) != i) return false;
    return static_cast<std::size_t>(kPieces[std::size(kPieces) - 1].piece) == std::size(kPieces) - 1;
}
static_assert(pieces_in_order());
// The pieces spell the names of the type table.
static_assert(kInlineName<Text> == "Text" && kInlineName<InlineCode> == "InlineCode" &&
              kInlineName<SoftBreak> == "SoftBreak" && kInlineName<HardBreak> == "HardBreak" &&
              kInlineName<Emphasis> == "Emphasis" && kInlineName<Strong> == "Strong" &&
              kInlineName<Link> == "Link" && kInlineName<Image> == "Image");
static_assert(kBlockName<Paragraph> == "Paragraph" && kBlockName<BlockQuote> == "BlockQuote" &&
              kBlockName<List> == "List" && kBlockName<Section> == "Section" &&
              kBlockName<CodeBlock> == "CodeBlock" && kBlockName<ThematicBreak> == "ThematicBreak");

// The pieces in the target's code units, built for each depth the first time it is met.
template <class Unit>
class LayoutPieces {
public:
    const std::basic_string<Unit>& at(Piece piece, std::size_t depth) {
        auto& by_depth = built_[static_cast<std::size_t>(piece)];
        if (depth >= by_depth.size()) by_depth.resize(depth + 1);
        std::basic_string<Unit>& text = by_depth[depth];
        if (text.empty()) build(text, kPieces[static_cast<std::size_t>(piece)], depth);
        return text;
    }

private:
    static void build(std::basic_string<Unit>& out, const PieceText& piece, std::size_t depth) {
        std::size_t extra = 2 * (depth - piece.base);
        for (char c : piece.text) {
            out.push_back(static_cast<Unit>(c));
            if (c == '\n') out.append(extra, static_cast<Unit>(' '));
        }
    }

    std::array<std::vector<std::basic_string<Unit>>, std::size(kPieces)> built_;
};

enum class FrameKind : unsigned char {
    Root, Section, Paragraph, BlockQuote, List, Item, Table, TableHead, TableRow, TableCell,
    Emphasis, Strong, Link,
};

// An open builder of the tree builder: what it will become, and its JSON is open up to its
// list of inlines or blocks.
struct Frame {
    FrameKind kind = FrameKind::Root;
    // Flattened containers open directly on this frame: what they hold is written here.
    int flattened_inside = 0;
    std::string_view html_tag;  // set when an inline HTML tag opened it
    std::string_view url;       // Link
    bool rows_open = false;     // Table: the header row is written, the body rows' list is open
};

// What the walk needs besides the writer: the rules' state, which is the same for every
// code unit.
class ImportState {
public:
    explicit ImportState(cmark_node* document) : document_(document) {}

    // The metadata, the title found ahead.
    StringMap metadata();
    const InlineTag& inline_tag(std::string_view html) {
        auto known = inline_tags_.find(html);
        if (known == inline_tags_.end()) known = inline_tags_.emplace(html, read_inline_tag(html)).first;
        return known->second;
    }
    // An HTML block's blocks (those read ahead for the title are kept).
    Blocks html_blocks(cmark_node* node) {
        if (next_ahead_ < html_ahead_.size() && html_ahead_[next_ahead_].first == node) {
            return std::move(html_ahead_[next_ahead_++].second);
        }
        return html_block_content(node_literal(node));
    }
    // The plain text of what `top` holds (an image's alt, a title).
    std::string plain_text(cmark_node* top);

    cmark_node* document() const { return document_; }
    cmark_node* title_node() const { return title_node_; }
    NodeKinds kinds;

private:
    cmark_node* document_;
    cmark_node* title_node_ = nullptr;
    // Each distinct inline tag is read through the HTML importer once per document. The
    // keys are the parser's texts, which live as long as the tree.
    std::unordered_map<std::string_view, InlineTag> inline_tags_;
    std::vector<std::pair<cmark_node*, Blocks>> html_ahead_;
    std::size_t next_ahead_ = 0;
};

std::string ImportState::plain_text(cmark_node* top) {
    std::string text;
    auto enter = [&](cmark_node* node) {
        if (node == top) return true;
        switch (kinds.of(node)) {
            case EventTag::Text:
            case EventTag::InlineCode: text += node_literal(node); return false;
            case EventTag::SoftBreak:
            case EventTag::HardBreak: text += ' '; return false;
            case EventTag::HtmlInline: {
                const InlineTag& tag = inline_tag(node_literal(node));
                if (tag.action == InlineTagAction::Insert) append_inlines_text(text, tag.inlines, TextStyle::Plain);
                return false;
            }
            default: return true;
        }
    };
    walk(top, enter, [](cmark_node*) {});
    return text;
}

// The title rule: a non-empty level-1 heading before every other top-level block. HTML
// blocks that give no block (comments) do not count.
StringMap ImportState::metadata() {
    StringMap map;
    for (cmark_node* node = first_child(document_); node; node = next_sibling(node)) {
        EventTag tag = kinds.of(node);
        if (tag == EventTag::Html) {
            Blocks blocks = html_block_content(node_literal(node));
            bool gives_blocks = !blocks.empty();
            html_ahead_.emplace_back(node, std::move(blocks));
            if (gives_blocks) break;
            continue;
        }
        if (tag == EventTag::Heading && heading_level(node) == 1) {
            std::string title = plain_text(node);
            if (!title.empty()) {
                map["title"] = std::move(title);
                title_node_ = node;
            }
        }
        // Every other block the parser makes at the top level is a block of the document.
        break;
    }
    map["_kwo_source_format"] = "markdown";
    map["_kwo_import_mode"] = "generic";
    return map;
}

template <class Writer>
class JsonWalker {
public:
    JsonWalker(Writer& writer, ImportState& state) : w_(writer), json_(writer.json()), state_(state) {}

    void run() {
        w_.open_document(state_.metadata());
        stack_.emplace_back();
        for (cmark_node* node = first_child(state_.document()); node; node = next_sibling(node)) {
            if (node != state_.title_node()) walk_node(node);
            // A character too wide for the target voids the text: it is written again.
            if (w_.sink().too_wide) break;
        }
        w_.close_document();
    }

private:
    void walk_node(cmark_node* node) {
        walk(node, [this](cmark_node* n) { return enter(n); }, [this](cmark_node* n) { leave(n); });
    }

    Frame& top() { return stack_.back(); }
    // The open frame, when no flattened container is open on it.
    bool top_is(FrameKind kind) { return top().kind == kind && top().flattened_inside == 0; }
    void flatten() { ++top().flattened_inside; }
    Frame& push(FrameKind kind) {
        Frame& f = stack_.emplace_back();
        f.kind = kind;
        return f;
    }

    // Writes what the node starts; true for a container whose children come next.
    bool enter(cmark_node* node) {
        switch (state_.kinds.of(node)) {
            case EventTag::Paragraph:
                // A paragraph directly in an item of a tight list is written with its item's content.
                if (top_is(FrameKind::Item) && in_tight_item(node)) return false;
                push(FrameKind::Paragraph);
                open_value(Piece::ParagraphOpen, 3);
                return true;
            case EventTag::Heading:
                push(FrameKind::Section);
                open_value(Piece::SectionOpen, 3);
                return true;
            case EventTag::CodeBlock: code_block(node); return false;
            case EventTag::BlockQuote:
                if (push_block_container(FrameKind::BlockQuote)) open_value(Piece::BlockQuoteOpen, 3);
                return true;
            case EventTag::List:
                if (push_block_container(FrameKind::List)) {
                    bool ordered = ordered_list(node);
                    open_value(ordered ? Piece::OrderedListOpen : Piece::ListOpen, 3);
                }
                return true;
            case EventTag::Item:
                // The items of a flattened list are flattened with it.
                if (top_is(FrameKind::List)) open_item(node);
                else flatten();
                return true;
            case EventTag::Table:
                push(FrameKind::Table);
                open_block(kBlockName<Table>);
                empty_attrs();
                json_.key("caption");
                json_.null();
                return true;
            case EventTag::TableHead:
                push(FrameKind::TableHead);
                open_list("headers");
                return true;
            case EventTag::TableRow:
                open_table_rows(top());
                push(FrameKind::TableRow);
                json_.begin_array();
                return true;
            case EventTag::TableCell:
                push(FrameKind::TableCell);
                json_.begin_array();
                return true;
            case EventTag::Emphasis: return open_inline(FrameKind::Emphasis, {}, {}), true;
            case EventTag::Strong: return open_inline(FrameKind::Strong, {}, {}), true;
            case EventTag::Link: return open_inline(FrameKind::Link, node_url(node), {}), true;
            // An image is a leaf of the tree whatever it holds, so it is never flattened.
            case EventTag::Image: image(node); return false;
            case EventTag::Html:
                for (const Block& block : state_.html_blocks(node)) w_.top_block(block);
                return false;
            case EventTag::HtmlInline: inline_html(node_literal(node)); return false;
            case EventTag::Text: text_inline(Piece::TextOpen, node_literal(node)); return false;
            case EventTag::InlineCode: text_inline(Piece::CodeOpen, node_literal(node)); return false;
            case EventTag::SoftBreak: whole_value(Piece::SoftBreak); return false;
            case EventTag::HardBreak: whole_value(Piece::HardBreak); return false;
            case EventTag::ThematicBreak: whole_value(Piece::ThematicBreak); return false;
            case EventTag::Other: flatten(); return true;
        }
        return false;
    }

    void leave(cmark_node*) {
        close_html_containers();
        close_top();
    }

    // ---- frames ------------------------------------------------------------------------

    bool push_block_container(FrameKind kind) {
        if (open_block_containers_ >= kMaxBlockNesting) {
            flatten();
            return false;
        }
        ++open_block_containers_;
        push(kind);
        return true;
    }

    // Past the nesting cap an inline container keeps no frame: its content joins the one around.
    void open_inline(FrameKind kind, std::string_view url, std::string_view html_tag) {
        if (open_inline_containers_ >= kMaxInlineNesting) {
            if (html_tag.empty()) flatten();  // past the cap a tag is left out; its text stays
            return;
        }
        ++open_inline_containers_;
        Frame& f = push(kind);
        f.url = url;
        f.html_tag = html_tag;
        open_value(kind == FrameKind::Emphasis ? Piece::EmphasisOpen
                   : kind == FrameKind::Strong ? Piece::StrongOpen
                                               : Piece::LinkOpen,
                   2);
    }

    // The item's content first: the inlines of its paragraphs when its list is tight.
    void open_item(cmark_node* item) {
        push(FrameKind::Item);
        open_value(Piece::ItemOpen, 2);
        cmark_node* list = parent_of(item);
        if (list && tight_list(list)) {
            for (cmark_node* child = first_child(item); child; child = next_sibling(child)) {
                if (state_.kinds.of(child) != EventTag::Paragraph) continue;
                for (cmark_node* node = first_child(child); node; node = next_sibling(node)) {
                    walk_node(node);
                }
                close_html_containers();
            }
        }
        json_.end_array();
        put(Piece::ItemChildren);
        json_.opened(1);
    }

    // The header row's list is written before the first body row (empty when there is none).
    void open_table_rows(Frame& table) {
        if (table.rows_open) return;
        table.rows_open = true;
        json_.key("headers");
        json_.begin_array();
        json_.end_array();
        open_list("rows");
    }

    // Containers opened by inline HTML tags end with the container around them. One that
    // holds a flattened container stays open: the container ending is the flattened one.
    void close_html_containers() {
        while (stack_.size() > 1 && !top().html_tag.empty() && top().flattened_inside == 0) close_top();
    }

    void close_top() {
        Frame& f = top();
        if (f.flattened_inside > 0) {
            --f.flattened_inside;
            return;
        }
        if (stack_.size() < 2) throw std::logic_error("stack underflow on parent");
        switch (f.kind) {
            case FrameKind::Root: break;
            case FrameKind::Section:
                json_.end_array();
                put(Piece::SectionClose);
                json_.closed(2);
                break;
            case FrameKind::BlockQuote:
            case FrameKind::List:
                --open_block_containers_;
                close_container_block();
                break;
            case FrameKind::Paragraph: close_container_block(); break;
            case FrameKind::Item:
                json_.end_array();
                json_.end_object();
                break;
            case FrameKind::Table:
                if (f.rows_open) {
                    json_.end_array();
                } else {
                    json_.key("headers");
                    json_.begin_array();
                    json_.end_array();
                    json_.key("rows");
                    json_.begin_array();
                    json_.end_array();
                }
                put(Piece::BlockClose);
                json_.closed(2);
                break;
            case FrameKind::TableHead: {
                json_.end_array();
                Frame& table = stack_[stack_.size() - 2];
                // A second header row would replace the first: the parser makes one.
                if (!table.rows_open) {
                    table.rows_open = true;
                    open_list("rows");
                }
                break;
            }
            case FrameKind::TableRow:
            case FrameKind::TableCell: json_.end_array(); break;
            case FrameKind::Emphasis:
            case FrameKind::Strong:
                --open_inline_containers_;
                json_.end_array();
                json_.end_object();
                break;
            case FrameKind::Link:
                --open_inline_containers_;
                json_.end_array();
                put(Piece::LinkUrl);
                put_json_string(json_.sink(), f.url);
                json_.end_object();
                break;
        }
        stack_.pop_back();
    }

    // An opening tag of emphasis, strong or a link opens that container until its closing
    // tag or the end of the container around; another tag stands for what it holds.
    void inline_html(std::string_view html) {
        const InlineTag& tag = state_.inline_tag(html);
        switch (tag.action) {
            case InlineTagAction::None: break;
            case InlineTagAction::Insert:
                for (const Inline& node : tag.inlines) w_.inline_node(node);
                break;
            case InlineTagAction::Open: {
                constexpr FrameKind kKinds[] = {FrameKind::Emphasis, FrameKind::Strong, FrameKind::Link};
                open_inline(kKinds[static_cast<int>(tag.kind)], tag.url, tag.name);
                break;
            }
            case InlineTagAction::Close:
                if (stack_.size() > 1 && top().html_tag == tag.name && top().flattened_inside == 0) close_top();
                break;
        }
    }

    // ---- the layout ----------------------------------------------------------------------

    template <std::size_t N>
    void open_list(const char (&key)[N]) {
        json_.key(key);
        json_.begin_array();
    }
    // A block's object up to its kind's type.
    void open_block(std::string_view type) {
        json_.begin_object();
        json_.key("kind");
        json_.begin_object();
        json_.key("type");
        json_.name(type);
    }
    void empty_attrs() {
        json_.key("attrs");
        json_.begin_object();
        json_.key("id");
        json_.null();
        json_.key("pairs");
        json_.begin_object();
        json_.end_object();
        json_.end_object();
    }
    // The end of a block whose kind ends with a list (its content).
    void close_container_block() {
        json_.end_array();
        put(Piece::BlockClose);
        json_.closed(2);
    }

    void put(Piece piece) {
        const auto& text = pieces_.at(piece, json_.depth());
        json_.sink().put_units(text.data(), text.size());
    }
    // A value placed in the open list, whose piece leaves `opens` containers open.
    void open_value(Piece piece, std::size_t opens) {
        json_.place();
        put(piece);
        json_.opened(opens);
    }
    void whole_value(Piece piece) {
        json_.place();
        put(piece);
    }
    void string_value(std::string_view text) { put_json_string(json_.sink(), text); }

    void code_block(cmark_node* node) {
        json_.place();
        put(Piece::CodeBlockOpen);
        std::string_view lang = node_fence_info(node);
        if (lang.empty()) json_.sink().put("null", 4);
        else string_value(lang);
        put(Piece::CodeBlockCode);
        string_value(node_literal(node));
        json_.opened(2);
        put(Piece::BlockClose);
        json_.closed(2);
    }

    void text_inline(Piece open, std::string_view text) {
        json_.place();
        put(open);
        string_value(text);
        put(Piece::ObjectEnd);
    }
    void image(cmark_node* node) {
        json_.place();
        put(Piece::ImageOpen);
        string_value(state_.plain_text(node));
        put(Piece::ImageSrc);
        string_value(node_url(node));
        put(Piece::ObjectEnd);
    }

    using Unit = typename std::remove_reference_t<decltype(std::declval<Writer&>().sink())>::unit_type;

    Writer& w_;
    decltype(std::declval<Writer&>().json()) json_;
    LayoutPieces<Unit> pieces_;
    ImportState& state_;
    std::vector<Frame> stack_;
    int open_block_containers_ = 0;
    int open_inline_containers_ = 0;
};

}  // namespace

StreamedJson import_json(std::string_view source, JsonTarget& target) {
    MarkdownTree tree(source);
    ImportState state(tree.root());
    return write_ir_to(target, [&](auto& writer) { JsonWalker(writer, state).run(); });
}

}  // namespace importer

kwo_core::StreamedJson import_markdown_json(std::string_view source, kwo_core::JsonTarget& target) {
    return importer::import_json(source, target);
}

}  // namespace kwo_markdown
