// The JSON IR of an import written straight from the Markdown parser's tree as the walk
// over it goes (import_walk.hpp): no document tree is built. Most nodes are written as
// pieces of layout built once per depth in the target's units.
#include <array>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "../kwo_core/json_ir_writer.hpp"
#include "import_events.hpp"
#include "import_walk.hpp"

namespace kwo_markdown {

namespace importer {

namespace {

using namespace kwo_core;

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

// The pieces in the target's code units, built for each depth the first time it is met,
// each followed by kUnitPiece units of padding (they are copied in whole blocks).
template <class Unit>
class LayoutPieces {
public:
    struct Built {
        std::vector<Unit> units;  // the piece, then the padding
        std::size_t size = 0;     // the piece alone
    };

    const Built& at(Piece piece, std::size_t depth) {
        auto& by_depth = built_[static_cast<std::size_t>(piece)];
        if (depth >= by_depth.size()) by_depth.resize(depth + 1);
        Built& built = by_depth[depth];
        if (built.size == 0) build(built, kPieces[static_cast<std::size_t>(piece)], depth);
        return built;
    }

private:
    static void build(Built& out, const PieceText& piece, std::size_t depth) {
        std::size_t extra = 2 * (depth - piece.base);
        for (char c : piece.text) {
            out.units.push_back(static_cast<Unit>(c));
            if (c == '\n') out.units.insert(out.units.end(), extra, static_cast<Unit>(' '));
        }
        out.size = out.units.size();
        out.units.resize(out.size + kUnitPiece, static_cast<Unit>(' '));
    }

    std::array<std::vector<Built>, std::size(kPieces)> built_;
};

// Writes what the walk makes into an IrWriter's target. The JSON of each container is
// open up to its list of inlines or blocks while the container is.
template <class Writer>
class JsonConsumer {
public:
    explicit JsonConsumer(Writer& writer) : w_(writer), json_(writer.json()) {}

    void header(const StringMap& metadata) { w_.open_document(metadata); }
    void end() { w_.close_document(); }
    // A character too wide for the target voids the text: it is written again.
    bool top_block_done() { return !w_.sink().too_wide; }

    void open(const Frame& f) {
        switch (f.kind) {
            case FrameKind::Root: break;
            case FrameKind::Paragraph: open_value(Piece::ParagraphOpen, 3); break;
            case FrameKind::Section: open_value(Piece::SectionOpen, 3); break;
            case FrameKind::BlockQuote: open_value(Piece::BlockQuoteOpen, 3); break;
            case FrameKind::List: open_value(f.ordered ? Piece::OrderedListOpen : Piece::ListOpen, 3); break;
            case FrameKind::Item: open_value(Piece::ItemOpen, 2); break;
            case FrameKind::Table:
                rows_open_ = false;
                json_.begin_object();
                json_.key("kind");
                json_.begin_object();
                json_.key("type");
                json_.name(kBlockName<Table>);
                json_.key("attrs");
                json_.begin_object();
                json_.key("id");
                json_.null();
                json_.key("pairs");
                json_.begin_object();
                json_.end_object();
                json_.end_object();
                json_.key("caption");
                json_.null();
                break;
            case FrameKind::TableHead:
                json_.key("headers");
                json_.begin_array();
                break;
            case FrameKind::TableRow:
                open_rows();
                json_.begin_array();
                break;
            case FrameKind::TableCell: json_.begin_array(); break;
            case FrameKind::Emphasis: open_value(Piece::EmphasisOpen, 2); break;
            case FrameKind::Strong: open_value(Piece::StrongOpen, 2); break;
            case FrameKind::Link: open_value(Piece::LinkOpen, 2); break;
        }
    }
    void item_children() {
        json_.end_array();
        put(Piece::ItemChildren);
        json_.opened(1);
    }

    void close(const Frame& f) {
        switch (f.kind) {
            case FrameKind::Root: break;
            case FrameKind::Section:
                json_.end_array();
                put(Piece::SectionClose);
                json_.closed(2);
                break;
            case FrameKind::Paragraph:
            case FrameKind::BlockQuote:
            case FrameKind::List: close_container_block(); break;
            case FrameKind::Table:
                open_rows();
                close_container_block();
                break;
            case FrameKind::TableHead:
                json_.end_array();
                // The parser makes one header row, first.
                if (!rows_open_) {
                    rows_open_ = true;
                    json_.key("rows");
                    json_.begin_array();
                }
                break;
            case FrameKind::Item:
            case FrameKind::Emphasis:
            case FrameKind::Strong:
                json_.end_array();
                json_.end_object();
                break;
            case FrameKind::TableRow:
            case FrameKind::TableCell: json_.end_array(); break;
            case FrameKind::Link:
                json_.end_array();
                put(Piece::LinkUrl);
                string_value(f.url);
                json_.end_object();
                break;
        }
    }

    void code_block(std::string_view lang, std::string_view code) {
        json_.place();
        put(Piece::CodeBlockOpen);
        if (lang.empty()) json_.sink().put("null", 4);
        else string_value(lang);
        put(Piece::CodeBlockCode);
        string_value(code);
        json_.opened(2);
        put(Piece::BlockClose);
        json_.closed(2);
    }
    void thematic_break() { whole_value(Piece::ThematicBreak); }
    void blocks(const Blocks& blocks) {
        for (const Block& block : blocks) w_.top_block(block);
    }

    void text(std::string_view text) { text_inline(Piece::TextOpen, text); }
    void code(std::string_view code) { text_inline(Piece::CodeOpen, code); }
    void soft_break() { whole_value(Piece::SoftBreak); }
    void hard_break() { whole_value(Piece::HardBreak); }
    void image(const std::string& alt, std::string_view src) {
        json_.place();
        put(Piece::ImageOpen);
        string_value(alt);
        put(Piece::ImageSrc);
        string_value(src);
        put(Piece::ObjectEnd);
    }
    void inlines(const Inlines& inlines) {
        for (const Inline& node : inlines) w_.inline_node(node);
    }

private:
    using Unit = typename std::remove_reference_t<decltype(std::declval<Writer&>().sink())>::unit_type;

    // The header row's list is written before the first body row (empty when there is none).
    void open_rows() {
        if (rows_open_) return;
        rows_open_ = true;
        json_.key("headers");
        json_.begin_array();
        json_.end_array();
        json_.key("rows");
        json_.begin_array();
    }
    // The end of a block whose kind ends with a list.
    void close_container_block() {
        json_.end_array();
        put(Piece::BlockClose);
        json_.closed(2);
    }
    void put(Piece piece) {
        const auto& built = pieces_.at(piece, json_.depth());
        json_.sink().put_padded_units(built.units.data(), built.size);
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
    void text_inline(Piece open, std::string_view text) {
        json_.place();
        put(open);
        string_value(text);
        put(Piece::ObjectEnd);
    }

    Writer& w_;
    decltype(std::declval<Writer&>().json()) json_;
    LayoutPieces<Unit> pieces_;
    bool rows_open_ = false;  // the table's header row is written, its body rows' list open
};

}  // namespace

StreamedJson import_json(std::string_view source, JsonTarget& target) {
    MarkdownTree tree(source);
    ImportState state(tree.root());
    return write_ir_to(target, [&](auto& writer) {
        JsonConsumer consumer(writer);
        ImportWalker(consumer, state).run();
        consumer.end();
    });
}

}  // namespace importer

kwo_core::StreamedJson import_markdown_json(std::string_view source, kwo_core::JsonTarget& target) {
    return importer::import_json(source, target);
}

}  // namespace kwo_markdown
