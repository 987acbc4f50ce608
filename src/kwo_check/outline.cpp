/*
 * Builds the editor outline of KWO source and writes it as JSON in two shapes. outline_source
 * parses the text, maps blocks to source spans, and lets OutlineBuilder walk the blocks in
 * document order. Sections and skill blocks become symbols under the innermost open one. Id
 * attributes, refs attributes and @ref inlines are recorded with the span of their text, found on
 * the block's first line or within its span. outline_json writes flat lists with 1-based ranges;
 * document_symbols_json rebuilds the tree from parent indices and writes 0-based positions.
 */
#include "outline.hpp"

#include "../kwo_core/analysis_walk.hpp"
#include "../kwo_core/cursor.hpp"
#include "../kwo_core/json_out.hpp"
#include "../kwo_core/text.hpp"
#include "../kwo_core/type_table.hpp"
#include "../kwo_core/unicode.hpp"
#include "../kwo_parser/parse.hpp"
#include "../kwo_parser/source_map.hpp"
#include "check.hpp"
#include "locate.hpp"

namespace kwo_check {

namespace {

using kwo_core::Block;
using kwo_core::Span;

class OutlineBuilder {
public:
    OutlineBuilder(std::string_view source, const LineMap& lines, const kwo_parser::SourceSpans& spans, Outline& out)
        : source_(source), lines_(lines), spans_(spans), out_(out) {}

    // Sections and skill blocks are symbols; each is the parent of the symbols found
    // until the cursor leaves it again.
    void run(const kwo_core::Blocks& blocks) {
        // Indices of the open symbols; the top is the parent of whatever is visited next.
        std::vector<std::size_t> parents;
        for (kwo_core::BlockCursor cursor(blocks); cursor.next();) {
            const Block* block = cursor.node().block;
            if (!block) continue;  // list items: their text is read with the list
            const bool symbol = std::holds_alternative<kwo_core::Section>(block->kind) ||
                                std::holds_alternative<kwo_core::SkillBlock>(block->kind);
            if (!cursor.entering()) {
                if (symbol) parents.pop_back();
                continue;
            }
            std::size_t me = visit(*block, parents.empty() ? OutlineSymbol::kNoParent : parents.back());
            // A symbol becomes a parent only when the cursor will enter it, that is when it is a
            // container.
            if (symbol && cursor.is_container()) parents.push_back(me);
        }
    }

private:
    // A block with no known span falls at the start of the text, {0,0}.
    Span span_of(const Block& block) const {
        auto found = spans_.find(&block);
        return found == spans_.end() ? Span{0, 0} : found->second;
    }

    // The span's first line, up to the line end LineMap reports, never ending before the start.
    Span head(Span span) const { return {span.start, std::max(span.start, lines_.line_end(span.start))}; }

    Span word(Span line) const { return directive_word(source_, line); }

    Span id_span(Span line, std::string_view id, std::string_view after = {}) const {
        return attribute_value(source_, line, id, after);
    }

    // The name span is the @word of the block's first line. The returned index is what child
    // symbols store as their parent.
    std::size_t add_symbol(std::string kind, std::string name, const Block& block, std::size_t parent) {
        const Span span = span_of(block);
        out_.symbols.push_back({std::move(kind), std::move(name), span, word(head(span)), parent});
        return out_.symbols.size() - 1;
    }

    static std::string title_text(const kwo_core::Inlines& title) {
        return std::string(kwo_core::trim(kwo_core::inlines_to_lint_text(title)));
    }

    // Order of choice: title text, then the name attribute, then the id, then the kind itself.
    static std::string symbol_name(std::string text, const kwo_core::Attrs& attrs, std::string_view kind) {
        if (!text.empty()) return text;
        if (auto name = attrs.get("name")) return std::string(*name);
        if (attrs.id) return *attrs.id;
        return std::string(kind);
    }

    // Ids and refs are sought on the block's first line only. A refs value is split at commas,
    // with pieces trimmed and empty ones dropped, so «a, ,b» records a and b. Each piece is sought
    // after the «refs» key so that an id with the same text is not taken instead.
    void record_names(const Block& block, const kwo_core::Attrs* attrs) {
        if (!attrs) return;
        const Span line = head(span_of(block));
        if (attrs->id) out_.ids.push_back({*attrs->id, id_span(line, *attrs->id)});
        auto refs = attrs->pairs.find("refs");
        if (refs == attrs->pairs.end()) return;
        std::string_view rest = refs->second;
        while (true) {
            std::size_t comma = rest.find(',');
            std::string_view piece = kwo_core::trim(rest.substr(0, comma));
            if (!piece.empty()) out_.references.push_back({std::string(piece), id_span(line, piece, "refs")});
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }

    // @ref inlines, found in the block's text in order; `from` goes on past each one
    // found, across the items of a list too.
    void record_references(const Block& block, const kwo_core::Inlines& content) {
        std::uint64_t from = span_of(block).start;
        record_references(block, content, from);
    }
    // Each @ref is sought as «@ref[target]» from `from` to the block's end. A hit records just the
    // target, 5 bytes («@ref[») past the match, and moves from past the needle. Example: from 100
    // with «@ref[x]» at offset 7 gives [112,113], and from becomes 114. A miss records the block's
    // first line and leaves from unchanged.
    void record_references(const Block& block, const kwo_core::Inlines& content, std::uint64_t& from) {
        const Span span = span_of(block);
        kwo_core::walk_inlines(content, [&](const kwo_core::Inline& node) {
            auto* ref = std::get_if<kwo_core::Reference>(&node);
            if (!ref) return true;
            std::string needle = "@ref[" + ref->target + "]";
            // If from is already past the block's end, the region is empty instead of having a
            // wrapped length.
            std::string_view region = source_.substr(from, span.end > from ? span.end - from : 0);
            std::size_t at = region.find(needle);
            if (at == std::string_view::npos) {
                out_.references.push_back({ref->target, head(span)});
                return true;
            }
            out_.references.push_back({ref->target, {from + at + 5, from + at + 5 + ref->target.size()}});
            from += at + needle.size();
            return true;
        });
    }

    // Records what one block declares and refers to; the index of its symbol, if any.
    std::size_t visit(const Block& block, std::size_t parent) {
        if (auto* s = std::get_if<kwo_core::Section>(&block.kind)) {
            record_names(block, &s->attrs);
            return add_symbol("section", symbol_name(title_text(s->title), s->attrs, "section"), block, parent);
        } else if (auto* sk = std::get_if<kwo_core::SkillBlock>(&block.kind)) {
            record_names(block, &sk->attrs);
            record_references(block, sk->content);
            // The kind is the source name in the type-table row for the skill's type.
            std::string_view kind = kwo_core::row_of(sk->skill_type).source;
            std::string title = sk->title ? title_text(*sk->title) : std::string();
            return add_symbol(std::string(kind), symbol_name(title, sk->attrs, kind), block, parent);
        } else if (auto* l = std::get_if<kwo_core::List>(&block.kind)) {
            // One cursor serves all items, so two items referring to the same id find successive
            // occurrences.
            std::uint64_t from = span_of(block).start;
            for (const kwo_core::ListItem& item : l->items) record_references(block, item.content, from);
        } else if (auto* p = std::get_if<kwo_core::Paragraph>(&block.kind)) {
            record_references(block, p->content);
        } else if (auto* sb = std::get_if<kwo_core::SemanticBlock>(&block.kind)) {
            record_names(block, &sb->attrs);
            record_references(block, sb->content);
        } else if (auto* c = std::get_if<kwo_core::Callout>(&block.kind)) {
            record_names(block, &c->attrs);
            record_references(block, c->content);
        } else if (auto* t = std::get_if<kwo_core::Table>(&block.kind)) {
            record_names(block, &t->attrs);
        } else if (auto* f = std::get_if<kwo_core::Figure>(&block.kind)) {
            record_names(block, &f->attrs);
        } else if (auto* a = std::get_if<kwo_core::Audio>(&block.kind)) {
            record_names(block, &a->attrs);
        } else if (auto* v = std::get_if<kwo_core::Video>(&block.kind)) {
            record_names(block, &v->attrs);
        } else if (auto* code = std::get_if<kwo_core::CodeBlock>(&block.kind)) {
            // Code blocks contribute only their id: no refs attribute and no @ref inlines are read
            // from them.
            if (code->attrs.id) out_.ids.push_back({*code->attrs.id, id_span(head(span_of(block)), *code->attrs.id)});
        }
        // Only sections and skill blocks return an index; every other block returns kNoParent.
        return OutlineSymbol::kNoParent;
    }

    std::string_view source_;
    const LineMap& lines_;
    const kwo_parser::SourceSpans& spans_;
    Outline& out_;
};

// [line, column, end_line, end_column]
void write_range(kwo_core::JsonOut& json, const LineMap& lines, std::string_view key, Span span) {
    // LineMap turns the byte span into 1-based lines and columns.
    Position p = lines.position(span);
    json.key(key);
    json.begin_array();
    for (std::size_t n : {p.line, p.column, p.end_line, p.end_column}) json.number(static_cast<std::uint64_t>(n));
    json.end_array();
}

void write_names(kwo_core::JsonOut& json, const LineMap& lines, std::string_view key,
                 const std::vector<OutlineName>& names) {
    json.key(key);
    json.begin_array();
    for (const OutlineName& name : names) {
        json.begin_object();
        json.key("id");
        json.string(name.id);
        write_range(json, lines, "range", name.span);
        json.end_object();
    }
    json.end_array();
}

// Symbol kinds as editors number them: sections are namespaces, skills and the
// blocks that hold steps classes, steps functions, any other block a field.
struct SymbolKindRow {
    std::string_view kind;
    std::uint64_t number;
};
// Looked up by exact kind text; any kind not listed, including other skill types' source names,
// gets kFieldKind.
constexpr SymbolKindRow kSymbolKinds[] = {
    {"section", 3}, {"skill", 5}, {"scenario", 5}, {"artifact_skill", 5}, {"step", 12}};
constexpr std::uint64_t kFieldKind = 8;

std::uint64_t symbol_kind(std::string_view kind) {
    for (const SymbolKindRow& row : kSymbolKinds)
        if (row.kind == kind) return row.number;
    return kFieldKind;
}

void write_lsp_position(kwo_core::JsonOut& json, const LineMap& lines, std::string_view key, std::uint64_t offset,
                        ColumnUnit unit) {
    auto [line, column] = lines.at(offset, unit);
    json.key(key);
    json.begin_object();
    json.key("line");
    json.number(static_cast<std::uint64_t>(line - 1));
    json.key("character");
    json.number(static_cast<std::uint64_t>(column - 1));
    json.end_object();
}

void write_lsp_range(kwo_core::JsonOut& json, const LineMap& lines, std::string_view key, Span span, ColumnUnit unit) {
    json.key(key);
    json.begin_object();
    write_lsp_position(json, lines, "start", span.start, unit);
    // The end is raised to the start so a range never runs backwards.
    write_lsp_position(json, lines, "end", std::max(span.start, span.end), unit);
    json.end_object();
}

}  // namespace

Outline outline_source(std::string_view source) {
    Outline outline;
    auto parsed = kwo_parser::parse(source);
    // A failed parse returns the empty outline, with no partial symbols.
    if (!parsed.is_ok()) return outline;
    const kwo_parser::SourceSpans spans = kwo_parser::source_spans(parsed.value(), source);
    const LineMap lines(source);
    OutlineBuilder(source, lines, spans, outline).run(parsed.value().blocks);
    return outline;
}

std::string outline_json(std::string_view source, const Outline& outline) {
    const LineMap lines(source);
    std::string out;
    kwo_core::JsonOut json = kwo_core::JsonOut::compact(out);
    json.begin_object();
    json.key("symbols");
    json.begin_array();
    for (const OutlineSymbol& symbol : outline.symbols) {
        json.begin_object();
        json.key("kind");
        json.string(symbol.kind);
        json.key("name");
        json.string(symbol.name);
        json.key("parent");
        // Top-level symbols write null; the others write their parent's index in this same array.
        if (symbol.parent == OutlineSymbol::kNoParent) json.null();
        else json.number(static_cast<std::uint64_t>(symbol.parent));
        write_range(json, lines, "range", symbol.span);
        write_range(json, lines, "name_range", symbol.name_span);
        json.end_object();
    }
    json.end_array();
    write_names(json, lines, "ids", outline.ids);
    write_names(json, lines, "references", outline.references);
    json.end_object();
    return out;
}

}  // namespace kwo_check

namespace kwo_check {

std::string document_symbols_json(std::string_view source, const Outline& outline, ColumnUnit unit) {
    const LineMap lines(source);
    std::string out;
    kwo_core::JsonOut json = kwo_core::JsonOut::compact(out);
    json.begin_array();
    // Symbols come parents first, each followed by its descendants: the ones still
    // open are a stack, closed until the next symbol's parent is on top.
    std::vector<std::size_t> open;
    // Closing pops a symbol and ends its children array, then its object.
    auto close_until = [&](std::size_t parent) {
        while (!open.empty() && open.back() != parent) {
            open.pop_back();
            json.end_array();
            json.end_object();
        }
    };
    // Example: S0 top-level, S1 under S0, S2 top-level. S1 finds S0 on top and nests inside it; S2
    // closes S1, then S0, before it opens.
    for (std::size_t i = 0; i < outline.symbols.size(); ++i) {
        const OutlineSymbol& symbol = outline.symbols[i];
        close_until(symbol.parent);
        json.begin_object();
        json.key("name");
        // An empty name falls back to the kind; detail always carries the kind after an '@'.
        json.string(symbol.name.empty() ? symbol.kind : symbol.name);
        json.key("detail");
        json.string("@" + symbol.kind);
        json.key("kind");
        json.number(symbol_kind(symbol.kind));
        write_lsp_range(json, lines, "range", symbol.span, unit);
        write_lsp_range(json, lines, "selectionRange", symbol.name_span, unit);
        json.key("children");
        json.begin_array();
        open.push_back(i);
    }
    // After the last symbol, every object still open is closed, leaving only the outer array to
    // end.
    close_until(OutlineSymbol::kNoParent);
    json.end_array();
    return out;
}

}  // namespace kwo_check
