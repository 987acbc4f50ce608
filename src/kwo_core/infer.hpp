#pragma once
// Pattern-based semantic inference: paragraphs, warning callouts and block quotes whose
// wording matches a rule become typed semantic blocks, rewritten in place.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast.hpp"

namespace kwo_core {

struct InferConfig {
    double min_confidence = 0.5;
};

struct InferProposal {
    SemanticBlockType type;
    double confidence;
};

// One block as the rules see it. The texts the rules compare are extracted once per
// block, on first use, however many rules ask.
class InferSubject {
public:
    explicit InferSubject(const Block& block) : block_(block) {}
    const Block& block() const { return block_; }

    // A paragraph's plain text, lower-cased, without leading white space; only its
    // lead is kept, enough for every rule's opening words.
    std::string_view paragraph_lead();
    // A callout's plain text, lower-cased.
    std::string_view callout_text();
    // Whether a block quote's blocks hold a link.
    bool quote_has_link();
    // The ".", "!" and "?" in the plain text of a block quote's own paragraphs.
    std::size_t quote_sentence_marks();

private:
    const Block& block_;
    std::optional<std::string> paragraph_lead_;
    std::optional<std::string> callout_text_;
    std::optional<bool> quote_has_link_;
};

// A rule proposes a semantic type with a fixed confidence, or nothing.
class InferRule {
public:
    virtual ~InferRule() = default;
    virtual std::string_view name() const = 0;
    virtual std::optional<InferProposal> try_infer(InferSubject& subject) const = 0;
};

using InferRules = std::vector<const InferRule*>;

// Annotates every eligible block of the document with the best rule at or above the
// configured confidence.
void annotate_semantics(Document& doc, const InferConfig& config);
void annotate_blocks(Blocks& blocks, const InferRules& rules, double min_confidence);

bool blocks_contain_link(const Blocks& blocks);
bool inlines_contain_link(const Inlines& inlines);

}  // namespace kwo_core
