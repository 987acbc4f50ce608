/*
 * Splits a command line into word and operator tokens with byte offsets in one left-to-right pass:
 * lex_shell tries each operator form in turn and otherwise reads a word up to a separator or the
 * start of an operator. Quote characters and open parentheses never appear in any token; they only
 * end words.
 */
#include "shell_lexer.hpp"

namespace kwo_audit {

namespace {

// These bytes end a word and are dropped; a lone '(' emits nothing, while '$(', '<(' and '>(' are
// caught as substitutions before this test could drop them.
bool separates(char c) { return c == ' ' || c == '"' || c == '\'' || c == '(' || c == '\r'; }

bool starts_operator(std::string_view t, std::size_t i) {
    const char c = t[i];
    if (c == '|' || c == ';' || c == '&' || c == '`' || c == ')' || c == '>' || c == '<' || c == '\n')
        return true;
    // A '$' alone starts no operator, so "$HOME" stays part of one word; only '$(' does.
    return c == '$' && i + 1 < t.size() && t[i + 1] == '(';
}

}  // namespace

std::vector<ShellToken> lex_shell(std::string_view t) {
    std::vector<ShellToken> out;
    for (std::size_t i = 0; i < t.size();) {
        const char c = t[i];
        const char next = i + 1 < t.size() ? t[i + 1] : '\0';
        if (c == '\\' && next == '\n') {
            i += 2;
        } else if (separates(c)) {
            ++i;
        } else if (c == '|') {
            // '||' is lexed as a Sequence, a single '|' as a Pipe.
            out.push_back({next == '|' ? ShellToken::Sequence : ShellToken::Pipe, i, i + (next == '|' ? 2u : 1u)});
            i += next == '|' ? 2 : 1;
        } else if (c == ';' || c == '\n' || c == '&') {
            const std::size_t len = (c == '&' && next == '&') ? 2 : 1;
            out.push_back({ShellToken::Sequence, i, i + len});
            i += len;
        } else if ((c == '$' || c == '<' || c == '>') && next == '(') {
            out.push_back({ShellToken::Substitution, i, i + 2});
            i += 2;
        } else if (c == '`') {
            out.push_back({ShellToken::Substitution, i, i + 1});
            ++i;
        } else if (c == ')') {
            out.push_back({ShellToken::Close, i, i + 1});
            ++i;
        } else if (c == '>' || c == '<') {
            const bool append = c == '>' && next == '>';
            out.push_back({append ? ShellToken::Append : ShellToken::Redirect, i, i + (append ? 2u : 1u)});
            i += append ? 2 : 1;
            // A '&' right after a redirection joins it, so "2>&1" gives the word "2", one Redirect
            // and the word "1" rather than a Sequence.
            if (i < t.size() && t[i] == '&') ++i;
        } else {
            std::size_t j = i;
            // An operator byte stops the word only after its first byte (j > i), which lets a word
            // begin with '$' not followed by '('; a backslash before a line feed also ends it.
            while (j < t.size() && !separates(t[j]) && !(j > i && starts_operator(t, j)) &&
                   !(t[j] == '\\' && j + 1 < t.size() && t[j + 1] == '\n'))
                ++j;
            if (j == i) ++j;
            out.push_back({ShellToken::Word, i, j});
            i = j;
        }
    }
    return out;
}

}  // namespace kwo_audit
