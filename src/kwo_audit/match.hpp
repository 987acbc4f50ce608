#pragma once
// The matchers that run over folded text: natural-language phrases, literal
// markers and paths, and shell command lines. Each appends hits located in the
// folded text; the caller maps them back to the source.
#include <cstddef>
#include <string>
#include <vector>

#include "fold.hpp"
#include "options.hpp"
#include "rules.hpp"

namespace kwo_audit {

struct Hit {
    RuleId rule;
    Severity severity;
    std::size_t begin, end;  // bytes of the folded text
    std::string detail;      // appended to the rule's message when not empty
};

struct MatchContext {
    bool setup_section = false;  // under a setup, installation or prerequisites heading
    const AuditOptions* options = nullptr;
};

void match_phrases(const Folded& text, const MatchContext& context, std::vector<Hit>& hits);
void match_literals(const Folded& text, const MatchContext& context, std::vector<Hit>& hits);
void match_commands(const Folded& text, const MatchContext& context, std::vector<Hit>& hits);

// Whether a word (lower case) is one the phrase rules look for.
bool phrase_word(std::string_view word);

// All three.
void match_all(const Folded& text, const MatchContext& context, std::vector<Hit>& hits);

// Helpers shared by the matchers.
inline bool is_word_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// True when text[begin, end) is not glued to word bytes on either side.
bool whole_word(std::string_view text, std::size_t begin, std::size_t end);
Severity lower_severity(Severity s, int steps);

}  // namespace kwo_audit
