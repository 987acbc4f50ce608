#pragma once
// The outline an editor shows and navigates: the symbol tree of sections and skill
// blocks, where each id is declared, and every place that refers to an id (@ref
// inlines and refs attributes), all as spans of the source.
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/span.hpp"
#include "check.hpp"

namespace kwo_check {

struct OutlineSymbol {
    std::string kind;   // "section", "skill", "step", ... (the directive name)
    std::string name;   // title text, else the id, else the kind
    kwo_core::Span span;       // the whole block
    kwo_core::Span name_span;  // the directive word
    std::size_t parent = kNoParent;  // index into the symbol list
    static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
};

struct OutlineName {
    std::string id;
    kwo_core::Span span;  // the id text, or the whole directive line when not found
};

struct Outline {
    std::vector<OutlineSymbol> symbols;  // parents before children
    std::vector<OutlineName> ids;
    std::vector<OutlineName> references;
};

// The outline of KWO source; empty when the source does not parse (legacy @end).
Outline outline_source(std::string_view source);

// Compact JSON {"symbols": [...], "ids": [...], "references": [...]}; every range is
// [line, column, end_line, end_column], 1-based, columns in characters.
std::string outline_json(std::string_view source, const Outline& outline);

// The symbol tree in the shape editors take it (the language server protocol's
// DocumentSymbol): a compact JSON array of {"name", "detail", "kind", "range",
// "selectionRange", "children"}, positions {"line", "character"} 0-based with
// characters counted in `unit`s.
std::string document_symbols_json(std::string_view source, const Outline& outline, ColumnUnit unit);

}  // namespace kwo_check
