#pragma once
// The passes of lint that gather what the checks judge. Every entry keeps the index of
// the top-level block it came from, so that a finding can point at a source line.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ast.hpp"
#include "lint.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace kwo_core {

using OptionalId = std::optional<std::string_view>;

// Where an entry came from: the index of its top-level block, and the block itself
// (for list item text, the list).
struct LintSite {
    std::size_t top = 0;
    const Block* block = nullptr;
};

struct LintIdEntry { std::string_view id; LintSite site; };
struct LintNameEntry { std::string name; LintSite site; };  // claim or evidence
struct LintTargetEntry { std::string_view target; LintSite site; };
struct LintBlockEntry { OptionalId id; LintSite site; };     // empty section, bad table
struct LintMediaEntry { std::string_view kind; OptionalId id; LintSite site; };
struct LintAttrRefEntry { OptionalId owner; std::string_view target; LintSite site; };
// How many footnotes are empty, and where the first one stands.
struct LintEmptyFootnotes {
    std::size_t count = 0;
    std::optional<LintSite> first;
    void add(LintSite site) {
        if (count++ == 0) first = site;
    }
};

struct LintClaimContent { OptionalId id; const Inlines* content; LintSite site; };

// Everything one lint run gathers; views point into the document, which outlives it.
struct LintCollections {
    std::vector<LintIdEntry> ids;
    std::vector<LintNameEntry> claims;
    std::vector<LintNameEntry> evidence;
    std::vector<LintTargetEntry> references;
    std::vector<LintMediaEntry> media;
    std::vector<LintBlockEntry> empty_sections;
    LintEmptyFootnotes empty_footnotes;
    std::vector<LintBlockEntry> malformed_tables;
    std::vector<LintAttrRefEntry> attr_refs;
    std::set<std::string> definitions;  // lower-cased terms
    std::vector<LintClaimContent> claim_contents;
};

// The collection pass over `blocks` (and everything nested), at section depth `depth`.
// `top` is the top-level index of the blocks' owner; at the top level pass none, and
// each block gets its own index.
void collect_block_info(const Blocks& blocks, LintCollections& into, std::size_t depth,
                        std::optional<std::size_t> top = std::nullopt);
// Reference targets and empty footnotes of an inline list.
void collect_inline_refs(const Inlines& inlines, std::vector<LintTargetEntry>& references,
                         LintEmptyFootnotes& empty_footnotes, LintSite site);
// The comma-separated targets of a block's "refs" attribute.
void collect_refs_from_attrs(const Attrs& attrs, std::vector<LintAttrRefEntry>& into,
                             LintSite site);
// Defined terms and claim contents, through sections, quotes and skill blocks only.
void collect_definitions_and_claims(const Blocks& blocks, std::set<std::string>& definitions,
                                    std::vector<LintClaimContent>& claims);

// The term a definition's content defines, lower-cased; none when it names none.
std::optional<std::string> definition_term(const Inlines& content);

// The trimmed plain text of each top-level emphasis or strong inline, in order: the
// terms a definition or a claim stresses. `visit` returns false to stop.
template <class Visit>
void for_each_stressed_term(const Inlines& content, Visit&& visit) {
    for (const Inline& node : content) {
        const Inlines* inner = nullptr;
        if (auto* e = std::get_if<Emphasis>(&node)) inner = &e->content;
        if (auto* s = std::get_if<Strong>(&node)) inner = &s->content;
        if (!inner) continue;
        std::string text = inlines_to_lint_text(*inner);
        if (!visit(trim(text))) return;
    }
}

}  // namespace kwo_core
