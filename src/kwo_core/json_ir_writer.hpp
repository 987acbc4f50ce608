#pragma once
// The JSON IR writer's layout of each node, for the writers in this folder and the
// importers that write the IR straight from their parser's tree.
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "ast.hpp"
#include "cursor.hpp"
#include "json_out.hpp"
#include "json_writer.hpp"
#include "type_table.hpp"

namespace kwo_core {

// The kinds of nodes are written as names, without the escape scan: none needs one.
template <class Names>
constexpr bool plain_names(const Names& names) {
    for (std::string_view name : names) {
        for (char c : name) {
            bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '_' || c == '-';
            if (!plain) return false;
        }
    }
    return true;
}
static_assert(plain_names(kBlockKindNames) && plain_names(kInlineNames) && plain_names(kCalloutTypeNames) &&
              plain_names(kSemanticBlockTypeNames) && plain_names(kSkillBlockTypeNames));

// The writer follows the cursors: a leaf is written whole when it is entered; a
// container is opened up to its list of children when entered (the children are always
// its last member) and closed when left. A tree of any depth is written without recursion.
template <class Sink>
class IrWriter {
public:
    explicit IrWriter(Sink sink) : json_(sink) {}

    Sink& sink() { return json_.sink(); }

    void document(const Document& doc) {
        open_document(doc.metadata);
        blocks(BlockTree::run(doc.blocks));
        close_document();
    }

    // A document in pieces: its metadata up to the opening of its list of blocks, the
    // blocks (in any number of calls), then the closing brackets.
    void open_document(const StringMap& metadata) {
        json_.begin_object();
        json_.key("metadata");
        write_map(metadata);
        json_.key("blocks");
        json_.begin_array();
    }
    void close_document() {
        json_.end_array();
        json_.end_object();
    }

    void blocks(BlockTree::Run run) {
        for (BlockCursor cursor(run); cursor.next();) {
            BlockTree::Node node = cursor.node();
            if (node.item) {
                if (cursor.entering()) open_item(*node.item);
                else close_children();
            } else if (cursor.entering()) {
                json_.begin_object();
                json_.key("kind");
                write_kind(node.block->kind);
                if (!cursor.is_container()) close_block(*node.block);
            } else {
                close_children();
                close_block(*node.block);
            }
        }
    }

    // One block of the document's list: a leaf (most blocks) is written without a cursor.
    void top_block(const Block& block) {
        BlockTree::Run children;
        if (BlockTree::children(BlockTree::Node{&block, nullptr}, children)) {
            blocks(BlockTree::Run{&block, nullptr, 1});
            return;
        }
        json_.begin_object();
        json_.key("kind");
        write_kind(block.kind);
        close_block(block);
    }

    // The layout in use, for writers that write nodes of their own beside these.
    BasicJsonOut<Sink>& json() { return json_; }

    void open_item(const ListItem& item) {
        json_.begin_object();
        json_.key("content");
        inlines(item.content);
        open_children("children");
    }

    template <std::size_t N>
    void open_children(const char (&key)[N]) {
        json_.key(key);
        json_.begin_array();
    }

    // Ends a container's list of children and the object that holds it.
    void close_children() {
        json_.end_array();
        json_.end_object();
    }

    void close_block(const Block& block) {
        json_.key("span");
        json_.begin_object();
        json_.key("start");
        json_.number(block.span.start);
        json_.key("end");
        json_.number(block.span.end);
        json_.end_object();
        json_.end_object();
    }

    void write_attrs(const Attrs& attrs) {
        json_.key("attrs");
        json_.begin_object();
        json_.key("id");
        if (attrs.id) json_.string(*attrs.id);
        else json_.null();
        json_.key("pairs");
        write_map(attrs.pairs);
        json_.end_object();
    }

    void write_map(const StringMap& map) {
        json_.begin_object();
        for (auto& [k, v] : map) {
            json_.key(k);
            json_.string(v);
        }
        json_.end_object();
    }

    void write_meta(const MediaMeta& meta) {
        json_.begin_object();
        if (meta.alt) { json_.key("alt"); json_.string(*meta.alt); }
        if (meta.width) { json_.key("width"); json_.number(std::uint64_t{*meta.width}); }
        if (meta.height) { json_.key("height"); json_.number(std::uint64_t{*meta.height}); }
        if (meta.duration) { json_.key("duration"); json_.number(*meta.duration); }
        if (meta.mime) { json_.key("mime"); json_.string(*meta.mime); }
        if (meta.poster) { json_.key("poster"); json_.string(*meta.poster); }
        json_.end_object();
    }

    // Leaves (most inlines) are written in a plain loop; a container takes a cursor
    // for its subtree.
    void inlines(const Inlines& list) {
        json_.begin_array();
        for (const Inline& node : list) inline_node(node);
        json_.end_array();
    }

    // One inline of a list whose brackets the caller writes.
    void inline_node(const Inline& node) {
        if (child_inlines(node)) nested_inline(node);
        else write_inline(node);
    }

    void nested_inline(const Inline& top) {
        for (InlineCursor cursor(InlineTree::Run{&top, 1}); cursor.next();) {
            const Inline& node = *cursor.node();
            if (cursor.entering()) {
                write_inline(node);
            } else {
                json_.end_array();
                if (auto* link = std::get_if<Link>(&node)) {
                    json_.key("url");
                    json_.string(link->url);
                }
                json_.end_object();
            }
        }
    }

    template <std::size_t N>
    void optional_inlines(const char (&key)[N], const std::optional<Inlines>& list) {
        json_.key(key);
        if (list) inlines(*list);
        else json_.null();
    }

    void row(const Row& cells) {
        json_.begin_array();
        for (const Cell& cell : cells) inlines(cell);
        json_.end_array();
    }

    template <class Media>
    void write_media(const Media& m) {
        write_attrs(m.attrs);
        optional_inlines("caption", m.caption);
        json_.key("src");
        json_.string(m.src);
        json_.key("meta");
        write_meta(m.meta);
        json_.end_object();
    }

    void write_kind(const BlockKind& kind) {
        json_.begin_object();
        json_.key("type");
        json_.name(block_kind_name(kind));
        std::visit([&](const auto& k) { write_kind_fields(k); }, static_cast<const BlockKindVariant&>(kind));
    }

    void write_kind_fields(const Section& s) {
        write_attrs(s.attrs);
        json_.key("title");
        inlines(s.title);
        open_children("children");
    }
    void write_kind_fields(const Paragraph& p) {
        json_.key("content");
        inlines(p.content);
        json_.end_object();
    }
    void write_kind_fields(const SemanticBlock& s) {
        json_.key("block_type");
        json_.name(semantic_block_type_name(s.block_type));
        write_attrs(s.attrs);
        optional_inlines("title", s.title);
        json_.key("content");
        inlines(s.content);
        json_.end_object();
    }
    void write_kind_fields(const Callout& c) {
        json_.key("callout_type");
        json_.name(callout_type_name(c.callout_type));
        write_attrs(c.attrs);
        json_.key("content");
        inlines(c.content);
        json_.end_object();
    }
    void write_kind_fields(const Table& t) {
        write_attrs(t.attrs);
        optional_inlines("caption", t.caption);
        json_.key("headers");
        row(t.headers);
        json_.key("rows");
        json_.begin_array();
        for (const Row& r : t.rows) row(r);
        json_.end_array();
        json_.end_object();
    }
    void write_kind_fields(const Figure& f) { write_media(f); }
    void write_kind_fields(const Audio& a) { write_media(a); }
    void write_kind_fields(const Video& v) { write_media(v); }
    void write_kind_fields(const CodeBlock& c) {
        json_.key("lang");
        if (c.lang) json_.string(*c.lang);
        else json_.null();
        write_attrs(c.attrs);
        json_.key("code");
        json_.string(c.code);
        json_.end_object();
    }
    void write_kind_fields(const BlockQuote&) { open_children("content"); }
    void write_kind_fields(const List& l) {
        json_.key("ordered");
        json_.boolean(l.ordered);
        open_children("items");
    }
    void write_kind_fields(const SkillBlock& s) {
        json_.key("skill_type");
        json_.name(skill_block_type_name(s.skill_type));
        write_attrs(s.attrs);
        optional_inlines("title", s.title);
        json_.key("content");
        inlines(s.content);
        open_children("children");
    }
    void write_kind_fields(const ThematicBreak&) { json_.end_object(); }

    // A leaf inline is written whole; a container up to its list of content.
    void write_inline(const Inline& node) {
        json_.begin_object();
        json_.key("type");
        json_.name(inline_name(node));
        std::visit([&](const auto& n) { write_inline_fields(n); }, static_cast<const InlineVariant&>(node));
    }

    void write_inline_fields(const Text& t) { json_.key("text"); json_.string(t.text); json_.end_object(); }
    void write_inline_fields(const Emphasis&) { open_children("content"); }
    void write_inline_fields(const Strong&) { open_children("content"); }
    void write_inline_fields(const Footnote&) { open_children("content"); }
    void write_inline_fields(const InlineCode& c) { json_.key("code"); json_.string(c.code); json_.end_object(); }
    void write_inline_fields(const Link&) { open_children("text"); }
    void write_inline_fields(const Image& i) {
        json_.key("alt"); json_.string(i.alt);
        json_.key("src"); json_.string(i.src);
        json_.end_object();
    }
    void write_inline_fields(const Reference& r) { json_.key("target"); json_.string(r.target); json_.end_object(); }
    void write_inline_fields(const SoftBreak&) { json_.end_object(); }
    void write_inline_fields(const HardBreak&) { json_.end_object(); }

private:
    BasicJsonOut<Sink> json_;
};

// Runs `write(writer)` with an IrWriter into the target, in the target's code units, and
// tells what was written.
template <class Write>
StreamedJson write_ir_to(JsonTarget& target, Write&& write) {
    auto run = [&]<class Unit>(std::type_identity<Unit>) {
        IrWriter<GrowSink<Unit>> writer{GrowSink<Unit>(target)};
        write(writer);
        return streamed_result(writer.sink());
    };
    switch (target.form()) {
        case TextForm::Ascii:
        case TextForm::Utf8: break;
        case TextForm::Latin1: return run(std::type_identity<std::uint8_t>{});
        case TextForm::Ucs2: return run(std::type_identity<std::uint16_t>{});
        case TextForm::Ucs4: return run(std::type_identity<std::uint32_t>{});
    }
    return run(std::type_identity<char>{});
}

}  // namespace kwo_core
