// The ten structural lint checks as positioned findings: each failing result keeps its
// message and is placed on the block it concerns, or on the very words inside it.
#include <unordered_map>

#include "../kwo_core/lint.hpp"
#include "locate.hpp"
#include "rule_context.hpp"

namespace kwo_check {

namespace {

using kwo_core::DocLintCheck;
using kwo_core::Span;

// The quoted name in a lint message: «Reference to 'x' but ...» gives x.
std::string_view quoted_name(std::string_view message) {
    std::size_t open = message.find('\'');
    std::size_t close = message.rfind('\'');
    if (open == std::string_view::npos || close <= open) return {};
    return message.substr(open + 1, close - open - 1);
}

// Findings inside one block come in text order: each search goes on from where the
// last one in that block stopped, so many findings in one block cost one pass. The
// first line of each block is found once.
class WordFinder {
public:
    explicit WordFinder(const RuleContext& context) : context_(context) {}

    Span find(const kwo_core::Block* block, Span within, std::string_view needle) {
        std::uint64_t& from = cursors_.try_emplace(block, within.start).first->second;
        Span found = context_.find_in({from, within.end}, needle, {0, 0});
        if (found.end != 0) {
            from = found.end;
            return found;
        }
        return head(block, within);
    }

    Span head(const kwo_core::Block* block, Span within) {
        auto [it, added] = heads_.try_emplace(block);
        if (added) it->second = context_.head(within);
        return it->second;
    }

private:
    const RuleContext& context_;
    std::unordered_map<const kwo_core::Block*, std::uint64_t> cursors_;
    std::unordered_map<const kwo_core::Block*, Span> heads_;
};

Span locate(const RuleContext& context, WordFinder& words, const kwo_core::LocatedLintResult& located) {
    const kwo_core::DocLintResult& result = located.result;
    if (!located.block) return words.head(nullptr, {0, 0});
    const Span block = context.source_span(located.block);
    const std::string_view name = quoted_name(result.message);
    switch (result.check) {
        case DocLintCheck::BrokenReferences:
            return words.find(located.block, block, "@ref[" + std::string(name) + "]");
        case DocLintCheck::BrokenEvidenceLinks:
        case DocLintCheck::DuplicateIds:
            return attribute_value(context.text, words.head(located.block, block), name);
        case DocLintCheck::UndefinedTerms:
            return words.find(located.block, block, name);
        case DocLintCheck::EmptyFootnotes:
            return words.find(located.block, block, "~~");
        default:
            return words.head(located.block, block);
    }
}

}  // namespace

void run_lint_rules(const RuleContext& context) {
    WordFinder words(context);
    for (const kwo_core::LocatedLintResult& located : kwo_core::lint_document_located(context.doc)) {
        const kwo_core::DocLintResult& result = located.result;
        // Empty sections are judged at every level by the structure rules.
        if (result.passed || result.check == DocLintCheck::EmptySections) continue;
        std::optional<Rule> rule = rule_of_lint_check(result.check);
        if (!rule) continue;
        // An @ref[] naming nothing is its own rule.
        if (*rule == Rule::BrokenReference && quoted_name(result.message).empty()) continue;
        context.report(*rule, locate(context, words, located), result.message);
    }
}

}  // namespace kwo_check
