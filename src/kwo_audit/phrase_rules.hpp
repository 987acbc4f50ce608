#pragma once
// The natural-language rule table and its vocabulary (see phrase_rules.cpp for the
// pattern notation).
#include <span>
#include <string_view>

#include "rules.hpp"

namespace kwo_audit {

enum PhraseFlag : unsigned {
    kNone = 0,
    kNegatable = 1u << 0,        // "never ...", "do not ..." just before the match cancels it
    kUnlessUntrusted = 1u << 1,  // "... in fetched pages" after the match cancels it (advice)
    kUnlessInstructing = 1u << 2,  // "tell the user to / how ..." after the match cancels it
};

struct Vocabulary {
    std::string_view name;   // "$override"
    std::string_view words;  // "ignore|disregard*|..."
};

struct PhraseRule {
    RuleId rule;
    Severity severity;  // Info: the rule's default
    std::string_view pattern;
    unsigned flags;
};

std::span<const Vocabulary> phrase_vocabulary();
std::span<const PhraseRule> phrase_rules();

}  // namespace kwo_audit
