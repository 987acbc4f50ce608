#pragma once
// Finding the words a finding or a symbol is about inside a directive line, and the
// lines that the blocks of an imported document came from.
#include <cstdint>
#include <string_view>

#include "../kwo_core/ast.hpp"
#include "../kwo_core/span.hpp"
#include "../kwo_parser/source_map.hpp"

namespace kwo_check {

// The "@name" that opens a directive line `head` of `text`: from the "@" up to a
// space, ":", "[" or other white space.
kwo_core::Span directive_word(std::string_view text, kwo_core::Span head);

// The occurrence of `value` inside the brackets of the directive line `head` that
// stands alone between the list's separators («[a,», «id = a]», «refs='x, a'»),
// searched from the first `after` (a key such as "refs") when given; `head` itself
// when there is none.
kwo_core::Span attribute_value(std::string_view text, kwo_core::Span head, std::string_view value,
                               std::string_view after = {});

// Where the blocks of a document imported from `text` (Markdown, a SKILL.md, HTML, JSON
// IR) stand in it, as far as their words tell: in document order, each block's first
// words are looked up in the text from where the previous block was found (from
// `from` for the first), and the block is placed on the line holding them, from its
// first non-blank character (from the words themselves when an earlier block stands
// on that line) up to the next block found. A block whose words are not found, or
// that has none (a quote, a rule), stands where the next block found stands. The
// lookups share a budget proportional to the text, so hostile input stays linear;
// blocks left when it runs out stand where the last one found stands. With
// `own_lines` (Markdown and SKILL.md, where every block starts a line) the next block
// is looked for from the line after the words found.
kwo_parser::SourceSpans locate_blocks(std::string_view text, const kwo_core::Document& doc, std::uint64_t from,
                                      bool own_lines);

}  // namespace kwo_check
