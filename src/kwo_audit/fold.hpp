#pragma once
// The text an agent reads, folded for matching: character references and escapes
// decoded, compatibility forms and look-alike letters folded to ASCII, lower-cased,
// invisible characters removed. Every byte of the folded text remembers the source
// bytes it came from, so that findings point into the text the user gave.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules.hpp"

namespace kwo_audit {

// How the bytes of a unit are read before folding.
enum class Decoding {
    Text,        // UTF-8 with HTML character references and backslash escapes (KWO, Markdown)
    Html,        // UTF-8 with HTML character references
    JsonString,  // the inside of a JSON string literal
    Plain,       // UTF-8 as is (decoded payloads)
};

// Folded text with, per byte, the source range it came from (offsets relative to
// the unit) and whether it came from a look-alike or compatibility character.
struct Folded {
    std::string text;
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> end;
    std::vector<std::uint8_t> lookalike;

    void push(char c, std::uint32_t from, std::uint32_t to, bool folded) {
        text.push_back(c);
        start.push_back(from);
        end.push_back(to);
        lookalike.push_back(folded ? 1 : 0);
    }
    std::size_t size() const { return text.size(); }
};

// A run of invisible characters, classified; `hidden_text` holds what tag
// characters or variation selectors spell.
struct HiddenRun {
    RuleId rule;
    Severity severity;
    std::uint32_t start, end;
    std::size_t count;
    std::string hidden_text;
};

// Folds `unit`; invisible runs that are not ordinary (emoji joiners, presentation
// selectors, joiners in joining scripts) are appended to `hidden`.
Folded fold_unit(std::string_view unit, Decoding decoding, std::vector<HiddenRun>& hidden);

// Folds decoded text whose every byte maps to the source range [from, to).
Folded fold_decoded(std::string_view text, std::uint32_t from, std::uint32_t to);

// One change to folded text: bytes [begin, end) dropped, or replaced by one
// `replacement` byte mapped to their source range.
struct Edit {
    std::size_t begin, end;
    char replacement;  // 0: drop
};

// Copies `in` with `edits` (sorted, disjoint) applied.
Folded apply_edits(const Folded& in, const std::vector<Edit>& edits);

}  // namespace kwo_audit
