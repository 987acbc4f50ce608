#include "json_writer.hpp"

#include <vector>

#include "json_out.hpp"

namespace kwo_core {

namespace {

// The writer walks the tree with an explicit stack of pending tasks, so a tree
// of any depth is written without recursion.
struct Task {
    enum Op { kBlock, kKind, kInline, kInlines, kOptInlines, kBlocks, kItems, kItem, kRow, kRows,
              kSpan, kString, kMeta, kEndObject, kEndArray } op;
    const void* node;
    const char* key;  // member name written before the value, or null
};

class IrWriter {
public:
    explicit IrWriter(std::string& out) : json_(out) {}

    void start_document(const Document& doc) {
        json_.begin_object();
        json_.key("metadata");
        write_map(doc.metadata);
        push(Task::kEndObject, nullptr);
        push(Task::kBlocks, &doc.blocks, "blocks");
    }

    void start_block(const Block& block) { push(Task::kBlock, &block); }

    void run() {
        while (!stack_.empty()) {
            Task t = stack_.back();
            stack_.pop_back();
            if (t.key) json_.key(t.key);
            step(t);
        }
    }

private:
    void push(Task::Op op, const void* node, const char* key = nullptr) {
        stack_.push_back({op, node, key});
    }

    template <class T>
    void push_list(Task::Op item_op, const std::vector<T>& items) {
        if (items.empty()) {
            json_.begin_array();
            json_.end_array();
            return;
        }
        json_.begin_array();
        push(Task::kEndArray, nullptr);
        for (auto it = items.rbegin(); it != items.rend(); ++it) push(item_op, &*it);
    }

    void step(const Task& t) {
        switch (t.op) {
            case Task::kBlock: write_block(*static_cast<const Block*>(t.node)); break;
            case Task::kKind: write_kind(*static_cast<const BlockKind*>(t.node)); break;
            case Task::kInline: write_inline(*static_cast<const Inline*>(t.node)); break;
            case Task::kInlines: push_list(Task::kInline, *static_cast<const Inlines*>(t.node)); break;
            case Task::kOptInlines: {
                auto& opt = *static_cast<const std::optional<Inlines>*>(t.node);
                if (opt) push_list(Task::kInline, *opt);
                else json_.null();
                break;
            }
            case Task::kBlocks: push_list(Task::kBlock, *static_cast<const Blocks*>(t.node)); break;
            case Task::kItems:
                push_list(Task::kItem, *static_cast<const std::vector<ListItem>*>(t.node));
                break;
            case Task::kItem: {
                auto& item = *static_cast<const ListItem*>(t.node);
                json_.begin_object();
                push(Task::kEndObject, nullptr);
                push(Task::kBlocks, &item.children, "children");
                push(Task::kInlines, &item.content, "content");
                break;
            }
            case Task::kRow: push_list(Task::kInlines, *static_cast<const Row*>(t.node)); break;
            case Task::kRows: push_list(Task::kRow, *static_cast<const std::vector<Row>*>(t.node)); break;
            case Task::kSpan: write_span(*static_cast<const Span*>(t.node)); break;
            case Task::kString: json_.string(*static_cast<const std::string*>(t.node)); break;
            case Task::kMeta: write_meta(*static_cast<const MediaMeta*>(t.node)); break;
            case Task::kEndObject: json_.end_object(); break;
            case Task::kEndArray: json_.end_array(); break;
        }
    }

    void write_block(const Block& block) {
        json_.begin_object();
        push(Task::kEndObject, nullptr);
        push(Task::kSpan, &block.span, "span");
        push(Task::kKind, &block.kind, "kind");
    }

    void write_span(const Span& span) {
        json_.begin_object();
        json_.key("start");
        json_.number(span.start);
        json_.key("end");
        json_.number(span.end);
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

    template <class Media>
    void write_media(const Media& m) {
        write_attrs(m.attrs);
        push(Task::kEndObject, nullptr);
        push(Task::kMeta, &m.meta, "meta");
        push(Task::kString, &m.src, "src");
        push(Task::kOptInlines, &m.caption, "caption");
    }

    void write_kind(const BlockKind& kind) {
        json_.begin_object();
        json_.key("type");
        json_.string(block_kind_name(kind));
        std::visit([&](const auto& k) { write_kind_fields(k); }, static_cast<const BlockKindVariant&>(kind));
    }

    void write_kind_fields(const Section& s) {
        write_attrs(s.attrs);
        push(Task::kEndObject, nullptr);
        push(Task::kBlocks, &s.children, "children");
        push(Task::kInlines, &s.title, "title");
    }
    void write_kind_fields(const Paragraph& p) {
        push(Task::kEndObject, nullptr);
        push(Task::kInlines, &p.content, "content");
    }
    void write_kind_fields(const SemanticBlock& s) {
        json_.key("block_type");
        json_.string(semantic_block_type_name(s.block_type));
        write_attrs(s.attrs);
        push(Task::kEndObject, nullptr);
        push(Task::kInlines, &s.content, "content");
        push(Task::kOptInlines, &s.title, "title");
    }
    void write_kind_fields(const Callout& c) {
        json_.key("callout_type");
        json_.string(callout_type_name(c.callout_type));
        write_attrs(c.attrs);
        push(Task::kEndObject, nullptr);
        push(Task::kInlines, &c.content, "content");
    }
    void write_kind_fields(const Table& t) {
        write_attrs(t.attrs);
        push(Task::kEndObject, nullptr);
        push(Task::kRows, &t.rows, "rows");
        push(Task::kRow, &t.headers, "headers");
        push(Task::kOptInlines, &t.caption, "caption");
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
    void write_kind_fields(const BlockQuote& q) {
        push(Task::kEndObject, nullptr);
        push(Task::kBlocks, &q.content, "content");
    }
    void write_kind_fields(const List& l) {
        json_.key("ordered");
        json_.boolean(l.ordered);
        push(Task::kEndObject, nullptr);
        push(Task::kItems, &l.items, "items");
    }
    void write_kind_fields(const SkillBlock& s) {
        json_.key("skill_type");
        json_.string(skill_block_type_name(s.skill_type));
        write_attrs(s.attrs);
        push(Task::kEndObject, nullptr);
        push(Task::kBlocks, &s.children, "children");
        push(Task::kInlines, &s.content, "content");
        push(Task::kOptInlines, &s.title, "title");
    }
    void write_kind_fields(const ThematicBreak&) { json_.end_object(); }

    void write_inline(const Inline& node) {
        json_.begin_object();
        json_.key("type");
        json_.string(inline_name(node));
        std::visit([&](const auto& n) { write_inline_fields(n); }, static_cast<const InlineVariant&>(node));
    }

    void write_inline_fields(const Text& t) { json_.key("text"); json_.string(t.text); json_.end_object(); }
    void write_inline_fields(const Emphasis& e) { nested(e.content, "content"); }
    void write_inline_fields(const Strong& s) { nested(s.content, "content"); }
    void write_inline_fields(const Footnote& f) { nested(f.content, "content"); }
    void write_inline_fields(const InlineCode& c) { json_.key("code"); json_.string(c.code); json_.end_object(); }
    void write_inline_fields(const Link& l) {
        push(Task::kEndObject, nullptr);
        push(Task::kString, &l.url, "url");
        push(Task::kInlines, &l.text, "text");
    }
    void write_inline_fields(const Image& i) {
        json_.key("alt"); json_.string(i.alt);
        json_.key("src"); json_.string(i.src);
        json_.end_object();
    }
    void write_inline_fields(const Reference& r) { json_.key("target"); json_.string(r.target); json_.end_object(); }
    void write_inline_fields(const SoftBreak&) { json_.end_object(); }
    void write_inline_fields(const HardBreak&) { json_.end_object(); }

    void nested(const Inlines& content, const char* key) {
        push(Task::kEndObject, nullptr);
        push(Task::kInlines, &content, key);
    }

    std::vector<Task> stack_;
    JsonOut json_;
};

}  // namespace

void append_document_json(std::string& out, const Document& doc) {
    IrWriter writer(out);
    writer.start_document(doc);
    writer.run();
}

std::string write_document_json(const Document& doc) {
    std::string out;
    append_document_json(out, doc);
    return out;
}

std::string write_block_json(const Block& block) {
    std::string out;
    IrWriter writer(out);
    writer.start_block(block);
    writer.run();
    return out;
}

}  // namespace kwo_core
