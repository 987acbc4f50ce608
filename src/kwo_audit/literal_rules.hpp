#pragma once
// Literal markers, paths and hosts as data (see literal_rules.cpp).
#include <span>
#include <string_view>

#include "rules.hpp"

namespace kwo_audit {

enum LiteralFlag : unsigned {
    kPlain = 0,
    kWordStart = 1u << 0,   // no word byte just before
    kWordEnd = 1u << 1,     // no word byte just after
    kAccessVerb = 1u << 2,  // the given severity needs a reading or sending verb on the line; Medium without
    kWriteOp = 1u << 3,     // the given severity needs a write on the line (>>, tee, echo, add ...); Medium without
    kKeyUse = 1u << 4,      // Low when the line only uses the key (ssh -i, ssh-keygen, ssh-add)
    kWhole = kWordStart | kWordEnd,
};

struct LiteralRule {
    RuleId rule;
    Severity severity;  // Info: the rule's default
    std::string_view text;  // lower case, as in folded text
    unsigned flags;
};

std::span<const LiteralRule> literal_rules();

}  // namespace kwo_audit
