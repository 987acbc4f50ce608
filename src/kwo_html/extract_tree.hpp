#pragma once
// The page as the extractor reads it: every element and text node in one flat
// array in document order, each with its parent, the end of its subtree and the
// totals of its subtree (text, links, commas, paragraphs, images ...). Building
// it is one walk down and one pass back up, so every later question about a
// subtree costs constant time.
#include <cstdint>
#include <limits>
#include <vector>

#include "dom.hpp"
#include "extract_hints.hpp"

namespace kwo_html::extract {

inline constexpr std::uint32_t kNoNode = std::numeric_limits<std::uint32_t>::max();

// Which of the extractor's rules are on. A page whose article comes out too
// short is read again with fewer rules.
struct Rules {
    bool strip_unlikely = true;        // drop boxes whose names say comment, sidebar ...
    bool weight_names = true;          // class and id names move candidate scores
    bool clean_conditionally = true;   // drop link-heavy or list-heavy boxes inside the article
    bool drop_hidden = true;           // drop what the page hides from readers
};

// Totals over a subtree; dropped parts count only as inputs and embeds.
struct Totals {
    std::uint32_t chars = 0;          // characters, each run of white space counting once
    std::uint32_t letters = 0;        // characters that are not white space
    std::uint32_t commas = 0;
    float link_chars = 0;             // characters inside links (in-page links weigh 0.3)
    std::uint32_t heading_chars = 0;
    std::uint32_t list_chars = 0;     // characters inside ul and ol
    std::uint32_t paragraphs = 0;     // p elements below
    std::uint32_t images = 0;
    std::uint32_t list_items = 0;
    std::uint32_t inputs = 0;
    std::uint32_t embeds = 0;
    std::uint32_t tables = 0;
    std::uint32_t data_tables = 0;
    std::uint32_t rows = 0;
    std::uint32_t cells = 0;
    std::uint32_t table_marks = 0;    // th, thead, tfoot, col, colgroup, caption
    std::uint32_t block_cells = 0;    // table cells holding blocks
    bool has_block = false;           // a block-level element below
};

struct PageNode {
    const GumboNode* node = nullptr;
    std::uint32_t parent = kNoNode;
    std::uint32_t end = 0;            // one past the last node of the subtree
    dom::Tag tag = GUMBO_TAG_UNKNOWN;
    TagRole role = TagRole::Phrasing; // text nodes are phrasing
    bool is_element = false;
    bool dropped = false;             // never content (its subtree is not in the array)
    bool is_data_table = false;
    NameHints hints;
    Totals totals;
    // Scoring.
    bool candidate = false;
    float score = 0;

    // Inline content: phrasing tags and unknown tags without blocks below.
    bool is_phrasing() const {
        return !is_element || ((role == TagRole::Phrasing || role == TagRole::Other) &&
                               !totals.has_block);
    }
    // Nothing a reader would see: no letters, images or embeds.
    bool is_blank() const { return !totals.letters && !totals.images && !totals.embeds; }
    float link_density() const {
        return totals.chars ? totals.link_chars / static_cast<float>(totals.chars) : 0.0f;
    }
    dom::Element element() const { return dom::Element(node); }
};

class PageTree {
public:
    PageTree(const dom::Document& page, const Rules& rules);

    std::vector<PageNode>& nodes() { return nodes_; }
    const std::vector<PageNode>& nodes() const { return nodes_; }
    PageNode& operator[](std::uint32_t i) { return nodes_[i]; }
    const PageNode& operator[](std::uint32_t i) const { return nodes_[i]; }
    std::uint32_t body() const { return body_; }

    // Calls fn(child index) for each direct child of node i that is kept.
    template <class Fn>
    void for_each_child(std::uint32_t i, Fn&& fn) const {
        for (std::uint32_t c = i + 1; c < nodes_[i].end; c = nodes_[c].end)
            if (!nodes_[c].dropped) fn(c);
    }
    // The text of a subtree, its white space runs collapsed to one space.
    std::string text_of(std::uint32_t i) const;

private:
    void build(const GumboNode* root, const Rules& rules);
    void add_totals();

    std::vector<PageNode> nodes_;
    std::uint32_t body_ = kNoNode;
};

// Characters of a text, each run of ASCII white space counting once, and
// the characters that are not white space.
std::uint32_t count_chars(std::string_view text, std::uint32_t& letters);
std::uint32_t count_commas(std::string_view text);

}  // namespace kwo_html::extract
