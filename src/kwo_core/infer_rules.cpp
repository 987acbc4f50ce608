/*
 * Defines the eight inference rules as constant objects and hands them out by address in a fixed
 * order. Two rules look at block quotes: a link makes evidence, a short unlinked quote a claim.
 * Five look at a paragraph's opening words and one at the wording of warning callouts. Each rule
 * asks the InferSubject for the extracted text it needs, so the text is computed once per block.
 */
#include "infer_rules.hpp"

#include <initializer_list>

namespace kwo_core {

namespace {

// Any link in the quote's blocks counts as a citation, and the quote is proposed as evidence at
// 0.7, above the short-claim rule's 0.55, which declines linked quotes anyway.
class BlockquoteWithCitation final : public InferRule {
public:
    std::string_view name() const override { return "blockquote_with_citation"; }
    std::optional<InferProposal> try_infer(InferSubject& subject) const override {
        if (!std::holds_alternative<BlockQuote>(subject.block().kind)) return std::nullopt;
        if (!subject.quote_has_link()) return std::nullopt;
        return InferProposal{SemanticBlockType::Evidence, 0.7};
    }
};

// A quotation without a source that says little is taken as a claim.
class BlockquoteShortClaim final : public InferRule {
public:
    std::string_view name() const override { return "blockquote_short_claim"; }
    std::optional<InferProposal> try_infer(InferSubject& subject) const override {
        if (!std::holds_alternative<BlockQuote>(subject.block().kind)) return std::nullopt;
        // A linked quote is left to the citation rule. Three or more of ".", "!" and "?" make the
        // quote too long, so "Yes. No!" (two marks) is still a claim.
        if (subject.quote_has_link() || subject.quote_sentence_marks() >= 3) return std::nullopt;
        return InferProposal{SemanticBlockType::Claim, 0.55};
    }
};

// A paragraph that opens with one of a few phrases.
class ParagraphOpening final : public InferRule {
public:
    // constexpr lets each rule be a constant object built at compile time. The list of openings
    // must hold at most three phrases, the room in openings_.
    constexpr ParagraphOpening(std::string_view name, SemanticBlockType type, double confidence,
                               std::initializer_list<std::string_view> openings)
        : name_(name), type_(type), confidence_(confidence) {
        for (std::string_view opening : openings) openings_[count_++] = opening;
    }
    std::string_view name() const override { return name_; }
    std::optional<InferProposal> try_infer(InferSubject& subject) const override {
        if (!std::holds_alternative<Paragraph>(subject.block().kind)) return std::nullopt;
        std::string_view lead = subject.paragraph_lead();
        for (std::size_t i = 0; i < count_; ++i) {
            // substr clamps to the lead's length, so a lead shorter than the phrase never matches.
            // The phrases are lower-case because the lead is.
            if (lead.substr(0, openings_[i].size()) == openings_[i]) {
                return InferProposal{type_, confidence_};
            }
        }
        return std::nullopt;
    }

private:
    std::string_view name_;
    SemanticBlockType type_;
    double confidence_;
    std::string_view openings_[3] = {};
    std::size_t count_ = 0;
};

class CalloutRequirement final : public InferRule {
public:
    std::string_view name() const override { return "callout_requirement"; }
    std::optional<InferProposal> try_infer(InferSubject& subject) const override {
        auto* callout = std::get_if<Callout>(&subject.block().kind);
        // Only warning callouts qualify. The words are found anywhere in the lower-cased text as
        // plain substrings, and any one of them is enough.
        if (!callout || callout->callout_type != CalloutType::Warning) return std::nullopt;
        std::string_view text = subject.callout_text();
        for (std::string_view word : {"requirement", "must", "shall"}) {
            if (text.find(word) != std::string_view::npos) {
                return InferProposal{SemanticBlockType::Requirement, 0.6};
            }
        }
        return std::nullopt;
    }
};

using T = SemanticBlockType;

// The rules live for the whole program, so the pointers handed out by infer_rule_list stay valid.
const BlockquoteWithCitation kBlockquoteWithCitation;
const BlockquoteShortClaim kBlockquoteShortClaim;
const ParagraphOpening kParagraphDefinition{
    "paragraph_definition", T::Definition, 0.8, {"we define", "is defined as", "definition:"}};
const ParagraphOpening kParagraphRecommendation{
    "paragraph_recommendation", T::Recommendation, 0.75, {"we recommend", "it is recommended"}};
const ParagraphOpening kParagraphConclusion{
    "paragraph_conclusion", T::Conclusion, 0.75, {"we conclude", "in conclusion", "therefore"}};
const ParagraphOpening kParagraphAssumption{
    "paragraph_assumption", T::Assumption, 0.7, {"we assume", "assuming that"}};
const ParagraphOpening kParagraphResult{
    "paragraph_result", T::Result, 0.65, {"the result shows", "results indicate"}};
const CalloutRequirement kCalloutRequirement;

}  // namespace

InferRules infer_rule_list() {
    // Block-quote rules come first, then paragraph rules in falling confidence, then the callout
    // rule; a new rule's place here sets its priority in ties.
    return {&kBlockquoteWithCitation, &kBlockquoteShortClaim,     &kParagraphDefinition,
            &kParagraphRecommendation, &kParagraphConclusion,     &kParagraphAssumption,
            &kParagraphResult,        &kCalloutRequirement};
}

}  // namespace kwo_core
