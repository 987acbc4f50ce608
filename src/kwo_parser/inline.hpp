#pragma once
// Inline marks: strong, emphasis, code, links, images, references, footnotes and
// backslash escapes, read in one left-to-right scan. Markup that does not complete
// stays literal text; nothing fails.
#include <cstddef>
#include <optional>
#include <string_view>

#include "../kwo_core/ast.hpp"
#include "nesting.hpp"

namespace kwo_parser {

class InlineParser {
public:
    // Nested content (strong, emphasis, footnote and link text) draws on `nesting`;
    // where it is spent, the content stays one literal text. Nodes are gathered on
    // `scratch` (left as it was found), which keeps its room from one call to the next.
    InlineParser(std::string_view text, NestingBudget& nesting, kwo_core::Inlines& scratch);

    kwo_core::Inlines parse();

private:
    // Answers "where is the next `marker` at or after offset k" over the whole text,
    // remembering the last answer: every later question up to that match (or any later
    // question once a search failed) is answered without scanning again. Nested
    // content is scanned as a range of the same text, so the answers stay valid.
    class MarkerSearch {
    public:
        explicit MarkerSearch(std::string_view marker) : marker_(marker) {}
        std::size_t next(std::string_view text, std::size_t from);

    private:
        std::string_view marker_;
        bool asked_ = false;
        std::size_t from_ = 0;
        std::size_t found_ = 0;
    };

    // The scan of one range: nested content is a range of the same text.
    struct Scan {
        std::size_t pos;
        std::size_t pending;  // start of the literal text not yet written
        std::size_t end;
    };

    struct Range {
        std::size_t begin;
        std::size_t end;
    };

    // The most nodes one list of `text` can hold.
    static std::size_t node_bound(std::string_view text);
    // Appends the nodes of the range to *out_.
    void parse_range(std::size_t begin, std::size_t end);
    kwo_core::Inlines parse_nested(Range content);
    bool complete_construct(Scan& scan);
    bool complete_image_or_link(Scan& scan, std::size_t opener, bool image);
    bool complete_reference(Scan& scan);
    std::optional<Range> parse_delimited(Scan& scan, std::size_t offset, MarkerSearch& closer);
    // The helpers of parse_range stay out of line: its frame is one per nesting level,
    // and must stay small on a small thread stack (sanitizer builds included).
    [[gnu::noinline]] void skip_plain_text(Scan& scan) const;
    [[gnu::noinline]] void escape(Scan& scan);
    [[gnu::noinline]] void flush_text(Scan& scan, std::size_t start);
    [[gnu::noinline]] kwo_core::Inlines take_nodes_from(std::size_t first);
    // End of the run of "*" that holds `pos`.
    std::size_t star_run_end(std::size_t pos);

    std::string_view text_;
    NestingBudget& nesting_;
    // Where the range being read puts its nodes: the top-level list, or the scratch
    // list that holds the nested ranges being read, innermost last.
    kwo_core::Inlines* out_ = nullptr;
    kwo_core::Inlines& scratch_;
    MarkerSearch strong_closer_{"**"};
    MarkerSearch emphasis_closer_{"*"};
    MarkerSearch code_closer_{"`"};
    MarkerSearch footnote_closer_{"~"};
    MarkerSearch bracket_closer_{"]"};
    MarkerSearch paren_closer_{")"};
    std::size_t star_run_from_ = 0;
    std::size_t star_run_to_ = 0;
};

// Parses `text` as inline content.
kwo_core::Inlines parse_inlines(std::string_view text, NestingBudget& nesting);
// The same, gathering nodes on `scratch`: a caller that parses many texts keeps one.
kwo_core::Inlines parse_inlines(std::string_view text, NestingBudget& nesting,
                                kwo_core::Inlines& scratch);

}  // namespace kwo_parser
