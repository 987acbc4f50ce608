/*
 * Gathers what the lint checks judge. collect_block_info walks the whole block tree with a
 * BlockCursor, tracking section depth and the enclosing lists. It hands each block to
 * collect_one_block, which records ids, claim and evidence names, inline references, empty
 * footnotes, attribute refs, empty-src media, empty nested sections and header-less or row-less
 * tables, each tagged with a LintSite. collect_definitions_and_claims is a separate walk that
 * skips lists and gathers lower-cased defined terms and claim contents for the undefined-terms
 * check. Stored views point into the document, which must outlive the collections.
 */
#include "lint_collect.hpp"

#include <array>

#include "analysis_walk.hpp"
#include "cursor.hpp"
#include "lint.hpp"
#include "unicode.hpp"

namespace kwo_core {

namespace {

// A definition names its term before one of these, when no emphasis names it.
constexpr std::array<std::string_view, 3> kTermSeparators = {" is ", " means ", ": "};
// A lead longer than this is not taken as a term, and the search moves on to the next separator.
constexpr std::size_t kMaxTermBytes = 99;

// The view points into attrs' own string and is valid only while attrs lives.
OptionalId id_of(const Attrs& attrs) {
    if (attrs.id) return std::string_view(*attrs.id);
    return std::nullopt;
}

void record_id(const Attrs& attrs, LintCollections& into, LintSite top) {
    if (attrs.id) into.ids.push_back({*attrs.id, top});
}

// Claims and evidence are counted whether or not they carry an id; one without an id
// is known by an anonymous name numbered over its whole list.
void record_semantic(const SemanticBlock& block, LintCollections& into, LintSite top) {
    record_id(block.attrs, into, top);
    std::vector<LintNameEntry>* list = nullptr;
    std::string_view anon_prefix;
    if (block.block_type == SemanticBlockType::Claim) {
        list = &into.claims;
        anon_prefix = "__anon_claim_";
    } else if (block.block_type == SemanticBlockType::Evidence) {
        list = &into.evidence;
        anon_prefix = "__anon_evidence_";
    }
    // Other semantic block types contribute only their id.
    if (!list) return;
    // The anonymous number is the list's current size, so named entries are counted too. For
    // example, a claim "c1" followed by an unnamed claim gives "__anon_claim_1".
    std::string name = block.attrs.id ? *block.attrs.id
                                      : std::string(anon_prefix) + std::to_string(list->size());
    list->push_back({std::move(name), top});
}

void record_media(const Attrs& attrs, const std::string& src, std::string_view kind,
                  LintCollections& into, LintSite top) {
    record_id(attrs, into, top);
    collect_refs_from_attrs(attrs, into.attr_refs, top);
    // Ids and refs are recorded for every media block, but the media entry only when src is empty.
    if (src.empty()) into.media.push_back({kind, id_of(attrs), top});
}

// What one block adds to the collections; `depth` counts the sections around it.
void collect_one_block(const Block& block, std::size_t depth, LintSite top, LintCollections& into) {
    if (auto* s = std::get_if<Section>(&block.kind)) {
        record_id(s->attrs, into, top);
        collect_refs_from_attrs(s->attrs, into.attr_refs, top);
        // depth is the number of enclosing sections, so an empty top-level section is not
        // reported.
        if (depth >= 1 && s->children.empty()) into.empty_sections.push_back({id_of(s->attrs), top});
    } else if (auto* p = std::get_if<Paragraph>(&block.kind)) {
        // Paragraphs have no attributes, so only their inline references and footnotes count.
        collect_inline_refs(p->content, into.references, into.empty_footnotes, top);
    } else if (auto* sb = std::get_if<SemanticBlock>(&block.kind)) {
        record_semantic(*sb, into, top);
        collect_refs_from_attrs(sb->attrs, into.attr_refs, top);
        collect_inline_refs(sb->content, into.references, into.empty_footnotes, top);
    } else if (auto* c = std::get_if<Callout>(&block.kind)) {
        record_id(c->attrs, into, top);
        collect_refs_from_attrs(c->attrs, into.attr_refs, top);
        collect_inline_refs(c->content, into.references, into.empty_footnotes, top);
    } else if (auto* t = std::get_if<Table>(&block.kind)) {
        record_id(t->attrs, into, top);
        collect_refs_from_attrs(t->attrs, into.attr_refs, top);
        // A table with an empty header list or no rows is reported once.
        if (t->headers.empty() || t->rows.empty()) {
            into.malformed_tables.push_back({id_of(t->attrs), top});
        }
    } else if (auto* f = std::get_if<Figure>(&block.kind)) {
        record_media(f->attrs, f->src, "Figure", into, top);
    } else if (auto* a = std::get_if<Audio>(&block.kind)) {
        record_media(a->attrs, a->src, "Audio", into, top);
    } else if (auto* v = std::get_if<Video>(&block.kind)) {
        record_media(v->attrs, v->src, "Video", into, top);
    } else if (auto* code = std::get_if<CodeBlock>(&block.kind)) {
        record_id(code->attrs, into, top);  // a code block's refs are code, not links
    } else if (auto* sk = std::get_if<SkillBlock>(&block.kind)) {
        record_id(sk->attrs, into, top);
        collect_refs_from_attrs(sk->attrs, into.attr_refs, top);
        collect_inline_refs(sk->content, into.references, into.empty_footnotes, top);
    }
}

// The term named by the first emphasised or strong inline with non-blank text.
std::optional<std::string> emphasised_term(const Inlines& content) {
    std::optional<std::string> found;
    // The visitor returns false once a term is found, so the walk stops at the first non-empty
    // term. For example, with an all-blank *  * followed by **Foo**, the blank one is skipped and
    // "foo" is returned.
    for_each_stressed_term(content, [&found](std::string_view term) {
        if (!term.empty()) found = to_lower(term);
        return !found;
    });
    return found;
}

// The term before the first separator that leaves a short enough, non-blank lead.
std::optional<std::string> separated_term(const Inlines& content) {
    std::string text = inlines_to_lint_text(content);
    std::string_view view = text;
    // Separators are tried in array order, not by where they occur in the text. For example, with
    // "Rate: the speed that is measured", " is " is tried first and matches, giving the term
    // "rate: the speed that".
    for (std::string_view separator : kTermSeparators) {
        std::size_t at = view.find(separator);
        if (at == std::string_view::npos) continue;
        std::string_view term = trim(view.substr(0, at));
        if (!term.empty() && term.size() <= kMaxTermBytes) return to_lower(term);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> definition_term(const Inlines& content) {
    // A stressed term takes precedence over any separator.
    if (auto term = emphasised_term(content)) return term;
    return separated_term(content);
}

void collect_block_info(const Blocks& blocks, LintCollections& into, std::size_t depth,
                        std::optional<std::size_t> top) {
    // Top-level blocks each start their own subtree; nested lists share their owner's.
    // A list item's own text comes before its child blocks; its site is its list.
    std::vector<const Block*> lists;
    for (BlockCursor cursor(blocks); cursor.next();) {
        BlockTree::Node node = cursor.node();
        bool section = node.block && std::holds_alternative<Section>(node.block->kind);
        bool list = node.block && std::holds_alternative<List>(node.block->kind);
        if (!cursor.entering()) {  // only containers are left again
            // The bools convert to 0 or 1, undoing the increments made on entering a container
            // section or list.
            depth -= section;
            if (list) lists.pop_back();
            continue;
        }
        // When top is given, every entry is attributed to the owner's index. Otherwise each entry
        // takes the cursor's own top-level index.
        std::size_t at = top.value_or(cursor.top_index());
        if (node.item) {
            collect_inline_refs(node.item->content, into.references, into.empty_footnotes,
                                {at, lists.empty() ? nullptr : lists.back()});
        } else {
            collect_one_block(*node.block, depth, {at, node.block}, into);
        }
        // The increment comes after the section itself is recorded, so a section's depth counts
        // only the sections around it. It happens only for containers, which are the only nodes
        // whose exit is seen, so the count stays balanced.
        depth += section && cursor.is_container();
        if (list && cursor.is_container()) lists.push_back(node.block);
    }
}

void collect_inline_refs(const Inlines& inlines, std::vector<LintTargetEntry>& references,
                         LintEmptyFootnotes& empty_footnotes, LintSite top) {
    // Each inline that walk_inlines visits is checked; returning true keeps the walk going.
    walk_inlines(inlines, [&](const Inline& node) {
        if (auto* r = std::get_if<Reference>(&node)) references.push_back({r->target, top});
        if (auto* f = std::get_if<Footnote>(&node); f && f->content.empty()) empty_footnotes.add(top);
        return true;
    });
}

void collect_refs_from_attrs(const Attrs& attrs, std::vector<LintAttrRefEntry>& into,
                             LintSite top) {
    // Only the "refs" attribute is read. For example, "a, ,b," splits into "a", "", "b" and "",
    // and only a and b are recorded, each with the block's id as owner.
    auto refs = attrs.pairs.find("refs");
    if (refs == attrs.pairs.end()) return;
    std::string_view rest = refs->second;
    while (true) {
        std::size_t comma = rest.find(',');
        std::string_view piece = trim(rest.substr(0, comma));
        if (!piece.empty()) into.push_back({id_of(attrs), piece, top});
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
}

void collect_definitions_and_claims(const Blocks& blocks, std::set<std::string>& definitions,
                                    std::vector<LintClaimContent>& claims) {
    for (BlockCursor cursor(blocks); cursor.next();) {
        if (!cursor.entering()) continue;
        const Block& block = *cursor.node().block;
        if (std::holds_alternative<List>(block.kind)) {
            // Claims and definitions inside lists are never seen by this walk.
            cursor.skip_subtree();
        } else if (auto* sb = std::get_if<SemanticBlock>(&block.kind)) {
            if (sb->block_type == SemanticBlockType::Claim) {
                // The content pointer refers to the document's inlines, which the undefined-terms
                // check reads later.
                claims.push_back({id_of(sb->attrs), &sb->content, {cursor.top_index(), &block}});
            } else if (sb->block_type == SemanticBlockType::Definition) {
                if (auto term = definition_term(sb->content)) definitions.insert(*std::move(term));
            }
        }
    }
}

}  // namespace kwo_core
