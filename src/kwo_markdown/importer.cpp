// The Markdown importer's document tree, built as the walk over the parser's tree goes
// (import_walk.hpp): each open container is a partly built node on a stack; a finished
// node moves into the one below it.
#include "importer.hpp"

#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "import_events.hpp"
#include "import_walk.hpp"

namespace kwo_markdown {

namespace importer {

namespace {

using namespace kwo_core;

// The partly built content of one open frame. Which fields a frame fills depends on its kind. When
// the frame closes, close() moves only the fields that kind takes into the parent, and anything
// else is dropped with the Partial.
struct Partial {
    Inlines inlines;
    Blocks blocks;
    std::vector<ListItem> items;  // List
    Row row;                      // TableHead, TableRow
    Row headers;                  // Table
    std::vector<Row> rows;        // Table
};

// An empty target takes the whole vector by move; otherwise the elements are move-inserted at its
// end.
template <class T>
void append_all(std::vector<T>& to, std::vector<T>&& from) {
    if (to.empty()) {
        to = std::move(from);
    } else {
        to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    }
}

// An imported block has no source span; it is built in its place in the list.
template <class Kind>
void add_block(Blocks& to, Kind&& kind) {
    to.emplace_back(BlockKind(std::forward<Kind>(kind)), Span{0, 0});
}

// The tree-building consumer for ImportWalker. stack_.front() is the root Partial, pushed by the
// constructor and never popped; every other entry matches one open frame.
class TreeConsumer {
public:
    // With a sink, each top-level block is handed over once complete (the header before
    // the first) and dropped.
    explicit TreeConsumer(kwo_parser::DocumentSink* sink) : sink_(sink) { stack_.emplace_back(); }

    void header(const StringMap& metadata) {
        if (sink_) sink_->header(metadata);
        else doc_.metadata = metadata;
    }
    // With a sink, the finished root blocks are passed on and cleared after each top-level node,
    // so only one top-level block is held at a time. This always returns true, so the walk is
    // never cut short.
    bool top_block_done() {
        Blocks& blocks = stack_.front().blocks;
        if (sink_) {
            for (const Block& block : blocks) sink_->block(block);
            blocks.clear();
        }
        return true;
    }
    // Without a sink this returns everything built; with a sink the root blocks were cleared as
    // they went.
    Document finish() {
        doc_.blocks = std::move(stack_.front().blocks);
        return std::move(doc_);
    }

    // Every kind gets an empty Partial. The frame's url and ordered flag are read back in close()
    // from the Frame passed there.
    void open(const Frame&) { stack_.emplace_back(); }
    void item_children() {}
    void close(const Frame& f) {
        // The root Partial must never be popped; a close with only the root left means the
        // walker's opens and closes do not match.
        if (stack_.size() < 2) throw std::logic_error("stack underflow on parent");
        Partial done = std::move(stack_.back());
        stack_.pop_back();
        Partial& parent = stack_.back();
        switch (f.kind) {
            case FrameKind::Root: break;
            // A heading's inlines become the section's title; its third member starts empty.
            case FrameKind::Section: add_block(parent.blocks, Section{Attrs{}, std::move(done.inlines), {}}); break;
            case FrameKind::Paragraph: add_block(parent.blocks, Paragraph{std::move(done.inlines)}); break;
            case FrameKind::BlockQuote: add_block(parent.blocks, BlockQuote{std::move(done.blocks)}); break;
            case FrameKind::List: add_block(parent.blocks, List{f.ordered, std::move(done.items)}); break;
            case FrameKind::Item:
                // The item's inlines come from the tight-list paragraphs walked ahead in
                // open_item; its blocks come from its other children.
                parent.items.push_back(ListItem{std::move(done.inlines), std::move(done.blocks)});
                break;
            case FrameKind::Table:
                add_block(parent.blocks, Table{Attrs{}, std::nullopt, std::move(done.headers), std::move(done.rows)});
                break;
            case FrameKind::TableHead: parent.headers = std::move(done.row); break;
            case FrameKind::TableRow: parent.rows.push_back(std::move(done.row)); break;
            // A cell's inlines go into the row of its TableHead or TableRow; those rows then go
            // into the table's headers or rows.
            case FrameKind::TableCell: parent.row.push_back(std::move(done.inlines)); break;
            case FrameKind::Emphasis: parent.inlines.emplace_back(Emphasis{std::move(done.inlines)}); break;
            case FrameKind::Strong: parent.inlines.emplace_back(Strong{std::move(done.inlines)}); break;
            case FrameKind::Link: parent.inlines.emplace_back(Link{std::move(done.inlines), std::string(f.url)}); break;
        }
    }

    void code_block(std::string_view lang, std::string_view code) {
        std::optional<std::string> language;
        // An empty fence info string gives no language rather than an empty one.
        if (!lang.empty()) language = std::string(lang);
        add_block(top().blocks, CodeBlock{std::move(language), Attrs{}, std::string(code)});
    }
    void thematic_break() { add_block(top().blocks, ThematicBreak{}); }
    void blocks(Blocks&& blocks) { append_all(top().blocks, std::move(blocks)); }

    void text(std::string_view text) { top().inlines.emplace_back(Text{std::string(text)}); }
    void code(std::string_view code) { top().inlines.emplace_back(InlineCode{std::string(code)}); }
    void soft_break() { top().inlines.emplace_back(SoftBreak{}); }
    void hard_break() { top().inlines.emplace_back(HardBreak{}); }
    void image(std::string&& alt, std::string_view src) {
        top().inlines.emplace_back(Image{std::move(alt), std::string(src)});
    }
    // The inlines belong to the state's shared cache of inline tags, so they are copied here
    // instead of moved.
    void inlines(const Inlines& inlines) { top().inlines.insert(top().inlines.end(), inlines.begin(), inlines.end()); }

private:
    Partial& top() { return stack_.back(); }

    kwo_parser::DocumentSink* sink_;
    Document doc_;
    std::vector<Partial> stack_;
};

}  // namespace

Document import(std::string_view source) {
    // The parser's tree must outlive the walk, since the state's cached tag keys and the literals
    // handed to the consumer view its text.
    MarkdownTree tree(source);
    ImportState state(tree.root());
    TreeConsumer consumer(nullptr);
    ImportWalker(consumer, state).run();
    return consumer.finish();
}

void import_to(std::string_view source, kwo_parser::DocumentSink& sink) {
    MarkdownTree tree(source);
    ImportState state(tree.root());
    // Here each top-level block goes to the sink as it is completed, after the header, instead of
    // being collected into a Document.
    TreeConsumer consumer(&sink);
    ImportWalker(consumer, state).run();
}

}  // namespace importer

kwo_core::Document import_markdown(std::string_view source) { return importer::import(source); }

void import_markdown_to(std::string_view source, kwo_parser::DocumentSink& sink) {
    importer::import_to(source, sink);
}

}  // namespace kwo_markdown
