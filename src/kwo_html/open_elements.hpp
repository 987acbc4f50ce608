#pragma once
// A model of the tree builder's stack of open elements, fed with the tags of a page in
// order. It follows the rules that close elements without an end tag (a paragraph closed
// by a block, a list item by the next item, a cell by the next cell or row, an option by
// the next option, a heading by a heading), end tags within their scope, and the list of
// active formatting elements with its limit of three equal entries and the reopening of
// its closed entries before text and most start tags. Where it does not
// follow the builder exactly it keeps more elements open than the builder does, never
// fewer, so the depth it reports is never below the page's own; and once a page uses such
// a construct, the model no longer trusts its idea of the current element.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tag_scanner.hpp"

namespace kwo_html::depth {

class OpenElements {
public:
    OpenElements(std::size_t max_depth, std::size_t max_formatting)
        : max_depth_(max_depth), max_formatting_(max_formatting) {}

    // What becomes of a start tag. Past the depth bound the page gets an end tag for
    // the current element first, so the new element opens beside it rather than inside
    // it; past the bound on formatting elements, and where a table part would need
    // implied parents, the tag is left out.
    struct Start {
        enum Kind { Keep, CloseCurrentFirst, LeaveOut } kind = Keep;
        std::string_view closed;  // the name of the element closed first
    };
    Start start(const TagToken& token);
    void end(const TagToken& token);
    // Whether the current node is inside svg or math.
    bool in_foreign_content() const;
    // Whether the current node is an svg or math element, integration points included.
    bool current_is_foreign() const { return !stack_.empty() && stack_.back().ns != Ns::Html; }
    bool table_open() const { return open_count_[GUMBO_TAG_TABLE] > 0; }
    // Whether the builder drops the last start tag (inside a select): a raw-text tag
    // dropped so does not make its content text.
    bool ignored() const { return ignored_; }

private:
    // The namespace an element is in: svg and math content tell their integration points
    // apart by it.
    enum class Ns : std::uint8_t { Html, Svg, Math };
    struct Entry {
        GumboTag tag;
        std::string_view name;
        Ns ns;
        std::uint32_t formatting_id;  // 0: not an active formatting element
    };
    struct Formatting {
        std::uint32_t id;
        GumboTag tag;
        std::uint64_t key;   // name and attributes: equal keys are the "same" element
        std::size_t at;      // its place in the stack when it was opened
    };
    // The active formatting elements after one marker (cells, captions, objects).
    struct Frame {
        std::vector<Formatting> list;
    };

    bool start_tag(const TagToken& token);
    bool start_html(const TagToken& token);
    bool start_table_part(const TagToken& token);
    bool start_formatting(const TagToken& token);
    bool push(const TagToken& token, Ns ns, std::uint32_t formatting_id = 0);
    static bool is_integration_point(const Entry& e);
    void end_html(const TagToken& token);
    void end_formatting(const TagToken& token);
    void end_other(const TagToken& token);

    // Index of the nearest open element accepted by `match`, searching down from the top
    // and giving up at an element that `stops` (npos when not found).
    template <class Match, class Stops>
    std::size_t find(Match&& match, Stops&& stops) const;
    std::size_t in_scope(GumboTag tag, unsigned scope) const;
    std::size_t in_scope_any(unsigned tags_flag, unsigned scope) const;
    void pop_to(std::size_t index);  // pops the element at `index` and all above it
    void reconstruct_formatting();
    void pop();
    bool is_open(const Formatting& f) const;
    bool in_select() const;
    bool in_table_body() const;
    GumboTag top() const { return stack_.empty() ? GUMBO_TAG_HTML : stack_.back().tag; }

    std::size_t max_depth_;
    std::size_t max_formatting_;
    std::vector<Entry> stack_;
    // How many elements of each tag are open: most searches end here at once.
    std::vector<std::uint32_t> open_count_ = std::vector<std::uint32_t>(GUMBO_TAG_LAST + 1, 0);
    std::vector<Frame> frames_{Frame{}};
    std::size_t popped_ = 0;      // elements the current tag has closed
    bool leave_out_only_ = false;  // the current tag cannot open beside the current element
    // Set once the page used a construct the model follows only roughly; from then on a
    // tag past the bound is left out rather than opened beside the current element.
    bool uncertain_ = false;
    bool ignored_ = false;
    std::uint32_t next_formatting_id_ = 1;
};

}  // namespace kwo_html::depth
