#pragma once
// What the rule passes of check share: the text, the document and where its blocks
// stand, and the list the findings go to.
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/ast.hpp"
#include "../kwo_parser/source_map.hpp"
#include "check.hpp"

namespace kwo_check {

struct RuleContext {
    std::string_view text;
    const LineMap& lines;
    const kwo_core::Document& doc;
    const kwo_parser::SourceSpans* spans;  // imported formats: where their words were found
    std::vector<Finding>& out;
    bool kwo_source = true;  // false for imported formats: no directives, no closing lines

    void report(Rule rule, kwo_core::Span span, std::string message) const {
        out.push_back({rule, rule_info(rule).severity, std::move(message), span});
    }
    // The block's span in the text; the start of the text when unknown.
    kwo_core::Span source_span(const kwo_core::Block* block) const;
    // The first line of a span, without its carriage return.
    kwo_core::Span head(kwo_core::Span span) const;
    // The first occurrence of `needle` inside `span`; `fallback` when there is none.
    kwo_core::Span find_in(kwo_core::Span span, std::string_view needle, kwo_core::Span fallback) const;
};

// The ten lint checks, positioned (lint_rules.cpp).
void run_lint_rules(const RuleContext& context);
// Unknown directives, closing lines, empty sections, step order, empty references
// (structure_rules.cpp).
void run_structure_rules(const RuleContext& context);
// Text-level rules that need no parse: byte order mark, legacy @end lines.
void run_text_rules(std::string_view text, std::vector<Finding>& out);
// Agent Skills guidance for the first @skill of KWO source, or the front matter and
// body of a SKILL.md (skill_rules.cpp).
void run_skill_rules(const RuleContext& context);
void run_skill_md_rules(std::string_view text, std::vector<Finding>& out);

}  // namespace kwo_check
