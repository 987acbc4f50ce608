// The Markdown importer: folds the parser's balanced event stream into a document tree with
// a stack of partly built containers. A finished node moves into the builder below it.
#include "importer.hpp"

#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../kwo_core/text.hpp"
#include "import_events.hpp"
#include "import_html.hpp"

namespace kwo_markdown {

namespace importer {

namespace {

using namespace kwo_core;

enum class BuilderKind {
    Container, Heading, Paragraph, CodeBlock, BlockQuote, List, Item, Emphasis, Strong, Link,
    Table, TableHead, TableRow, TableCell,
};

struct TableAccumulator {
    Row headers;
    std::vector<Row> rows;
    Row current_row;
};

struct BlockBuilder {
    BuilderKind kind = BuilderKind::Container;
    int heading_level = 0;              // Heading
    std::optional<std::string> lang;    // CodeBlock
    bool ordered = false;               // List
    std::string url;                    // Link (links and images)
    std::string html_tag;               // set when an inline HTML tag opened it
    Inlines inlines;
    Blocks children;
    std::vector<ListItem> items;
    std::string text;
    TableAccumulator table;
    // Flattened containers open directly on this builder: they have no builder of their own,
    // so what they hold lands here in order, and nothing is moved again when they end.
    int flattened_inside = 0;
};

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

class TreeBuilder {
public:
    TreeBuilder() { stack_.emplace_back(); }

    void start(const MarkdownEvent& event);
    void leaf(const MarkdownEvent& event);
    void end(const MarkdownEvent& event);
    // The document's list of blocks is allocated once, at about its size.
    void expect_blocks(std::size_t n) { stack_.front().children.reserve(n); }
    // Hands the finished top-level blocks to `sink` (the header before the first) and drops them.
    void hand_over(kwo_parser::DocumentSink& sink) {
        if (!stack_.front().children.empty()) send(sink);
    }
    // The header, if no block has sent it yet, and the last blocks.
    void finish(kwo_parser::DocumentSink& sink);
    Document finish();

private:
    BlockBuilder& push(BuilderKind kind, std::size_t inlines = 0) {
        stack_.emplace_back();
        stack_.back().kind = kind;
        stack_.back().inlines.reserve(inlines);
        return stack_.back();
    }
    // The open builder, when no flattened container is open on it.
    bool top_is(BuilderKind kind) const {
        return !stack_.empty() && stack_.back().kind == kind && stack_.back().flattened_inside == 0;
    }
    // A paragraph directly in an item of a tight list gives its inlines to the item.
    bool paragraph_is_transparent(const MarkdownEvent& event) const {
        return event.in_tight_item && top_is(BuilderKind::Item);
    }
    void flatten() { ++stack_.back().flattened_inside; }
    void push_block_container(BuilderKind kind, const MarkdownEvent& event);
    void push_inline_container(BuilderKind kind, const MarkdownEvent& event);
    BlockBuilder& open_inline_container(BuilderKind kind, const MarkdownEvent& event);
    void inline_html(std::string_view html);
    void close_top(const MarkdownEvent& event);
    void close_html_containers();
    void finish_heading(BlockBuilder&& b, BlockBuilder& parent);
    void finish_builder(BlockBuilder&& b, BlockBuilder& parent, const MarkdownEvent& event);
    void send(kwo_parser::DocumentSink& sink);
    void complete_metadata();

    std::vector<BlockBuilder> stack_;
    // Each distinct inline tag is read through the HTML importer once per document. The
    // keys are the parser's texts, which live as long as the event stream, longer than this.
    std::unordered_map<std::string_view, InlineTag> inline_tags_;
    StringMap metadata_;
    int open_block_containers_ = 0;
    int open_inline_containers_ = 0;
    // Set once a top-level block has been handed over: the title can no longer change.
    bool header_sent_ = false;
};

void TreeBuilder::push_block_container(BuilderKind kind, const MarkdownEvent& event) {
    if (open_block_containers_ >= kMaxBlockNesting) {
        flatten();
        return;
    }
    ++open_block_containers_;
    push(kind).ordered = event.ordered;
}

// Past the nesting cap an inline container keeps no builder: its content joins the one around.
void TreeBuilder::push_inline_container(BuilderKind kind, const MarkdownEvent& event) {
    if (open_inline_containers_ >= kMaxInlineNesting) {
        flatten();
        return;
    }
    open_inline_container(kind, event);
}

BlockBuilder& TreeBuilder::open_inline_container(BuilderKind kind, const MarkdownEvent& event) {
    ++open_inline_containers_;
    BlockBuilder& b = push(kind, event.children);
    b.url = event.text;
    return b;
}

// An opening tag of emphasis, strong or a link opens that container until its
// closing tag or the end of the container around; another tag stands for what it
// holds.
void TreeBuilder::inline_html(std::string_view html) {
    auto known = inline_tags_.find(html);
    if (known == inline_tags_.end()) known = inline_tags_.emplace(html, read_inline_tag(html)).first;
    InlineTag tag = known->second;
    switch (tag.action) {
        case InlineTagAction::None: break;
        case InlineTagAction::Insert: append_all(stack_.back().inlines, std::move(tag.inlines)); break;
        case InlineTagAction::Open: {
            constexpr BuilderKind kKinds[] = {BuilderKind::Emphasis, BuilderKind::Strong, BuilderKind::Link};
            MarkdownEvent open;
            open.tag = EventTag::Link;
            open.text = tag.url;
            // Past the cap the tag is left out; its text stays.
            if (open_inline_containers_ >= kMaxInlineNesting) break;
            BlockBuilder& b = open_inline_container(kKinds[static_cast<int>(tag.kind)], open);
            b.url = std::move(tag.url);
            b.html_tag = std::move(tag.name);
            break;
        }
        case InlineTagAction::Close:
            if (stack_.size() > 1 && stack_.back().html_tag == tag.name &&
                stack_.back().flattened_inside == 0) {
                MarkdownEvent close;
                close.tag = EventTag::Link;
                close_top(close);
            }
            break;
    }
}

// Containers opened by inline HTML tags end with the container around them. One that
// holds a flattened container stays open: the container ending is the flattened one.
void TreeBuilder::close_html_containers() {
    MarkdownEvent close;
    close.tag = EventTag::Link;
    while (stack_.size() > 1 && !stack_.back().html_tag.empty() && stack_.back().flattened_inside == 0) {
        close_top(close);
    }
}

void TreeBuilder::start(const MarkdownEvent& event) {
    switch (event.tag) {
        case EventTag::Paragraph:
            if (!paragraph_is_transparent(event)) push(BuilderKind::Paragraph, event.children);
            break;
        case EventTag::Heading:
            push(BuilderKind::Heading, event.children).heading_level = event.heading_level;
            break;
        case EventTag::CodeBlock: {
            auto& b = push(BuilderKind::CodeBlock);
            if (!event.text.empty()) b.lang = std::string(event.text);
            break;
        }
        case EventTag::BlockQuote: push_block_container(BuilderKind::BlockQuote, event); break;
        case EventTag::List: push_block_container(BuilderKind::List, event); break;
        case EventTag::Item:
            // The items of a flattened list are flattened with it.
            if (top_is(BuilderKind::List)) push(BuilderKind::Item);
            else flatten();
            break;
        case EventTag::Table: push(BuilderKind::Table); break;
        case EventTag::TableHead: push(BuilderKind::TableHead); break;
        case EventTag::TableRow: push(BuilderKind::TableRow); break;
        case EventTag::TableCell: push(BuilderKind::TableCell, event.children); break;
        case EventTag::Emphasis: push_inline_container(BuilderKind::Emphasis, event); break;
        case EventTag::Strong: push_inline_container(BuilderKind::Strong, event); break;
        case EventTag::Link: push_inline_container(BuilderKind::Link, event); break;
        // An image is a leaf of the tree whatever it holds, so it is never flattened.
        case EventTag::Image: push(BuilderKind::Link).url = event.text; break;
        default: flatten(); break;
    }
}

void TreeBuilder::leaf(const MarkdownEvent& event) {
    if (stack_.empty()) throw std::logic_error("stack empty");
    BlockBuilder& top = stack_.back();
    switch (event.tag) {
        case EventTag::Html: append_all(top.children, html_block_content(event.text)); break;
        case EventTag::HtmlInline: inline_html(event.text); break;
        case EventTag::Text:
            if (top.kind == BuilderKind::CodeBlock) top.text += event.text;
            else top.inlines.emplace_back(Text{std::string(event.text)});
            break;
        case EventTag::InlineCode: top.inlines.emplace_back(InlineCode{std::string(event.text)}); break;
        case EventTag::SoftBreak: top.inlines.emplace_back(SoftBreak{}); break;
        case EventTag::HardBreak: top.inlines.emplace_back(HardBreak{}); break;
        case EventTag::ThematicBreak: add_block(top.children, ThematicBreak{}); break;
        default: break;
    }
}

void TreeBuilder::end(const MarkdownEvent& event) {
    close_html_containers();
    if (event.tag == EventTag::Paragraph && paragraph_is_transparent(event)) return;
    close_top(event);
}

void TreeBuilder::close_top(const MarkdownEvent& event) {
    if (stack_.empty()) throw std::logic_error("stack underflow");
    if (stack_.back().flattened_inside > 0) {
        --stack_.back().flattened_inside;
        return;
    }
    if (stack_.size() < 2) throw std::logic_error("stack underflow on parent");
    // The builder is finished where it stands, then dropped: it is never moved whole.
    BlockBuilder& b = stack_.back();
    if (b.kind == BuilderKind::BlockQuote || b.kind == BuilderKind::List) --open_block_containers_;
    if (b.kind == BuilderKind::Emphasis || b.kind == BuilderKind::Strong ||
        (b.kind == BuilderKind::Link && event.tag == EventTag::Link)) {
        --open_inline_containers_;
    }
    finish_builder(std::move(b), stack_[stack_.size() - 2], event);
    stack_.pop_back();
}

// The title rule: a non-empty level-1 heading before every other top-level block.
void TreeBuilder::finish_heading(BlockBuilder&& b, BlockBuilder& parent) {
    if (b.heading_level == 1 && &parent == &stack_.front() && parent.flattened_inside == 0 &&
        parent.children.empty() && !header_sent_ &&
        !metadata_.count("title")) {
        std::string title = inlines_to_text(b.inlines, TextStyle::Plain);
        if (!title.empty()) {
            metadata_["title"] = std::move(title);
            return;
        }
    }
    add_block(parent.children, Section{Attrs{}, std::move(b.inlines), std::move(b.children)});
}

void TreeBuilder::finish_builder(BlockBuilder&& b, BlockBuilder& parent, const MarkdownEvent& event) {
    switch (b.kind) {
        case BuilderKind::Heading: finish_heading(std::move(b), parent); break;
        case BuilderKind::Paragraph:
            add_block(parent.children, Paragraph{std::move(b.inlines)});
            break;
        case BuilderKind::BlockQuote:
            add_block(parent.children, BlockQuote{std::move(b.children)});
            break;
        case BuilderKind::CodeBlock:
            add_block(parent.children, CodeBlock{std::move(b.lang), Attrs{}, std::move(b.text)});
            break;
        case BuilderKind::List:
            add_block(parent.children, List{b.ordered, std::move(b.items)});
            break;
        case BuilderKind::Item:
            parent.items.push_back(ListItem{std::move(b.inlines), std::move(b.children)});
            break;
        case BuilderKind::Table:
            add_block(parent.children,
                      Table{Attrs{}, std::nullopt, std::move(b.table.headers), std::move(b.table.rows)});
            break;
        case BuilderKind::TableHead: parent.table.headers = std::move(b.table.current_row); break;
        case BuilderKind::TableRow: parent.table.rows.push_back(std::move(b.table.current_row)); break;
        case BuilderKind::TableCell: parent.table.current_row.push_back(std::move(b.inlines)); break;
        case BuilderKind::Emphasis: parent.inlines.emplace_back(Emphasis{std::move(b.inlines)}); break;
        case BuilderKind::Strong: parent.inlines.emplace_back(Strong{std::move(b.inlines)}); break;
        case BuilderKind::Link:
            if (event.tag == EventTag::Image) {
                parent.inlines.emplace_back(Image{inlines_to_text(b.inlines, TextStyle::Plain), std::move(b.url)});
            } else {
                parent.inlines.emplace_back(Link{std::move(b.inlines), std::move(b.url)});
            }
            break;
        case BuilderKind::Container:
            append_all(parent.inlines, std::move(b.inlines));
            append_all(parent.children, std::move(b.children));
            break;
    }
}

void TreeBuilder::complete_metadata() {
    metadata_["_kwo_source_format"] = "markdown";
    metadata_["_kwo_import_mode"] = "generic";
}

// Once the root holds a block, no heading can become the title: the metadata is final.
void TreeBuilder::send(kwo_parser::DocumentSink& sink) {
    if (!header_sent_) {
        complete_metadata();
        sink.header(metadata_);
        header_sent_ = true;
    }
    Blocks& blocks = stack_.front().children;
    for (const Block& block : blocks) sink.block(block);
    blocks.clear();
}

void TreeBuilder::finish(kwo_parser::DocumentSink& sink) {
    if (stack_.empty()) throw std::logic_error("root missing");
    send(sink);
}

Document TreeBuilder::finish() {
    if (stack_.empty()) throw std::logic_error("root missing");
    Document doc;
    doc.blocks = std::move(stack_.back().children);
    stack_.pop_back();
    complete_metadata();
    doc.metadata = std::move(metadata_);
    return doc;
}

// Feeds every event of the stream to `builder`; `after` runs after each one.
template <class After>
void build(MarkdownEventStream& events, TreeBuilder& builder, After&& after) {
    MarkdownEvent event;
    while (events.next(event)) {
        switch (event.phase) {
            case EventPhase::Start: builder.start(event); break;
            case EventPhase::Leaf: builder.leaf(event); break;
            case EventPhase::End: builder.end(event); break;
        }
        after();
    }
}

}  // namespace

Document import(std::string_view source) {
    MarkdownEventStream events(source);
    TreeBuilder builder;
    builder.expect_blocks(events.top_level_blocks());
    build(events, builder, [] {});
    return builder.finish();
}

void import_to(std::string_view source, kwo_parser::DocumentSink& sink) {
    MarkdownEventStream events(source);
    TreeBuilder builder;
    build(events, builder, [&] { builder.hand_over(sink); });
    builder.finish(sink);
}

}  // namespace importer

kwo_core::Document import_markdown(std::string_view source) { return importer::import(source); }

void import_markdown_to(std::string_view source, kwo_parser::DocumentSink& sink) {
    importer::import_to(source, sink);
}

}  // namespace kwo_markdown
