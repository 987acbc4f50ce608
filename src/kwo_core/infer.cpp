#include "infer.hpp"

#include <charconv>

#include "analysis_walk.hpp"
#include "cursor.hpp"
#include "infer_rules.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace kwo_core {

namespace {

// Bytes of a paragraph's text that are lower-cased for the opening rules. Lower-casing
// shrinks a character at most threefold (the Kelvin sign becomes "k"), so this leaves
// far more than the longest opening phrase.
constexpr std::size_t kLeadBytes = 128;

// Two digits after the point, whatever the process locale says.
std::string confidence_text(double confidence) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, confidence, std::chars_format::fixed, 2);
    return std::string(buf, res.ptr);
}

// The inlines of a block quote's own paragraphs, a soft break between paragraphs once
// anything has been collected; the quote is dropped, so the inlines are moved out.
Inlines take_quote_content(BlockQuote& quote) {
    Inlines content;
    for (Block& block : quote.content) {
        auto* paragraph = std::get_if<Paragraph>(&block.kind);
        if (!paragraph) continue;
        if (!content.empty()) content.emplace_back(SoftBreak{});
        for (Inline& node : paragraph->content) content.push_back(std::move(node));
    }
    return content;
}

Inlines take_content(BlockKind& kind) {
    if (auto* p = std::get_if<Paragraph>(&kind)) return std::move(p->content);
    if (auto* c = std::get_if<Callout>(&kind)) return std::move(c->content);
    if (auto* q = std::get_if<BlockQuote>(&kind)) return take_quote_content(*q);
    return {};
}

// The block becomes a semantic block that records which rule made it and how sure it
// was; its former attributes are dropped.
void rewrite_as_semantic(Block& block, const InferProposal& proposal, std::string_view rule) {
    SemanticBlock semantic;
    semantic.block_type = proposal.type;
    semantic.attrs.pairs.emplace("_kwo_inferred", "true");
    semantic.attrs.pairs.emplace("_kwo_confidence", confidence_text(proposal.confidence));
    semantic.attrs.pairs.emplace("_kwo_infer_rule", std::string(rule));
    semantic.content = take_content(block.kind);
    block.kind = std::move(semantic);
}

// Asks every rule in order; the highest confidence at or above the minimum wins, and
// the earlier rule wins a tie.
void judge_block(Block& block, const InferRules& rules, double min_confidence) {
    std::optional<InferProposal> best;
    const InferRule* winner = nullptr;
    {
        InferSubject subject(block);
        for (const InferRule* rule : rules) {
            auto proposal = rule->try_infer(subject);
            if (!proposal || !(proposal->confidence >= min_confidence)) continue;
            if (!best || proposal->confidence > best->confidence) {
                best = proposal;
                winner = rule;
            }
        }
    }
    if (best) rewrite_as_semantic(block, *best, winner->name());
}

bool is_judged(const Block& block) {
    return std::holds_alternative<Paragraph>(block.kind) ||
           std::holds_alternative<Callout>(block.kind) ||
           std::holds_alternative<BlockQuote>(block.kind);
}

}  // namespace

std::string_view InferSubject::paragraph_lead() {
    if (!paragraph_lead_) {
        std::string plain;
        if (auto* p = std::get_if<Paragraph>(&block_.kind)) {
            append_inlines_text(plain, p->content, TextStyle::Plain);
        }
        paragraph_lead_ = to_lower(cut_at_char(trim_start(plain), kLeadBytes));
    }
    return *paragraph_lead_;
}

std::string_view InferSubject::callout_text() {
    if (!callout_text_) {
        std::string plain;
        if (auto* c = std::get_if<Callout>(&block_.kind)) {
            append_inlines_text(plain, c->content, TextStyle::Plain);
        }
        callout_text_ = to_lower(plain);
    }
    return *callout_text_;
}

bool InferSubject::quote_has_link() {
    if (!quote_has_link_) {
        auto* quote = std::get_if<BlockQuote>(&block_.kind);
        quote_has_link_ = quote && blocks_contain_link(quote->content);
    }
    return *quote_has_link_;
}

std::size_t InferSubject::quote_sentence_marks() {
    auto* quote = std::get_if<BlockQuote>(&block_.kind);
    if (!quote) return 0;
    std::size_t marks = 0;
    std::string plain;
    for (const Block& block : quote->content) {
        auto* paragraph = std::get_if<Paragraph>(&block.kind);
        if (!paragraph) continue;
        plain.clear();
        append_inlines_text(plain, paragraph->content, TextStyle::Plain);
        for (char c : plain) marks += (c == '.' || c == '!' || c == '?');
    }
    return marks;
}

bool inlines_contain_link(const Inlines& inlines) {
    bool found = false;
    walk_inlines(inlines, [&found](const Inline& node) {
        found = std::holds_alternative<Link>(node);
        return !found;
    });
    return found;
}

// Paragraphs and the paragraphs of quotes, at any depth of quotes.
bool blocks_contain_link(const Blocks& blocks) {
    for (BlockCursor cursor(blocks); cursor.next();) {
        if (!cursor.entering()) continue;
        const Block& block = *cursor.node().block;
        if (auto* p = std::get_if<Paragraph>(&block.kind)) {
            if (inlines_contain_link(p->content)) return true;
        } else if (!std::holds_alternative<BlockQuote>(block.kind)) {
            cursor.skip_subtree();
        }
    }
    return false;
}

// Sections and block quotes are annotated inside first, so a quote is judged after its
// own paragraphs; list items, skill blocks and callouts keep their inner blocks as they
// are.
//
// The cursor walks a const tree; a block is rewritten only when the cursor is done with
// it (a leaf once entered, a quote once left) and only the block itself changes, never
// the list that holds it, so the cursor's positions stay valid.
void annotate_blocks(Blocks& blocks, const InferRules& rules, double min_confidence) {
    for (BlockCursor cursor(blocks); cursor.next();) {
        auto& block = const_cast<Block&>(*cursor.node().block);
        bool quote = std::holds_alternative<BlockQuote>(block.kind);
        if (!cursor.entering()) {
            if (quote) judge_block(block, rules, min_confidence);
        } else if (!std::holds_alternative<Section>(block.kind) && !quote) {
            cursor.skip_subtree();
            if (is_judged(block)) judge_block(block, rules, min_confidence);
        }
    }
}

void annotate_semantics(Document& doc, const InferConfig& config) {
    annotate_blocks(doc.blocks, infer_rule_list(), config.min_confidence);
}

}  // namespace kwo_core
