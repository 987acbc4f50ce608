#pragma once
// Shell command lines in folded text: words and the operators between them. Quotes
// separate words (so that commands inside sh -c "..." are seen), a backslash before
// a line feed continues the line, and any other line feed ends the command.
#include <cstddef>
#include <string_view>
#include <vector>

namespace kwo_audit {

struct ShellToken {
    enum Kind { Word, Pipe, Sequence, Substitution, Close, Redirect, Append } kind;
    std::size_t begin, end;
};

std::vector<ShellToken> lex_shell(std::string_view text);

}  // namespace kwo_audit
