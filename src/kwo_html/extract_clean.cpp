// The clean-up of the chosen content: what a reader would skip inside the
// article is dropped, judged by the subtree totals of the page array.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "extract_select.hpp"
#include "import_reader.hpp"

namespace kwo_html::extract {

namespace {

// A node whose class or id names a widget is dropped only while its subtree holds fewer than 500
// characters; a larger one is kept as likely content.
constexpr std::uint32_t kWidgetMaxChars = 500;
// Only a node with between 1 and 99 characters can be taken for the byline, and only the first
// such node is dropped.
constexpr std::uint32_t kBylineMaxChars = 100;
// A level-1 or level-2 heading longer than this is never compared with the title.
constexpr std::uint32_t kTitleHeadingMaxChars = 300;
// A heading is taken for the title when more than 75% of its words, weighed by length, are also
// title words; exactly 0.75 does not match.
constexpr float kTitleSimilarity = 0.75f;

// What encloses the node being judged.
struct Context {
    // Counts of enclosing figure, pre or code, and data-table elements; the checks test only
    // whether a count is zero.
    unsigned figures = 0;
    unsigned code = 0;
    unsigned data_tables = 0;
};

// Splits text into lower-cased words of ASCII letters and digits; any byte of 0x80 or above counts
// as a word byte, so UTF-8 letters stay inside words. For example, "Hello, World 2" gives "hello",
// "world" and "2".
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        } else if (!word.empty()) {
            // The clear after the move puts the moved-from string back into a known empty state
            // before it is reused.
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The title's words; a title past this many bytes is read only that far.
constexpr std::size_t kTitleMaxBytes = 2000;
// Headings with more nodes than this are not compared with the title.
constexpr std::uint32_t kTitleHeadingMaxNodes = 1000;

using WordSet = std::unordered_set<std::string>;

// Duplicate words collapse into one entry, so a repeated title word does not weigh more.
WordSet title_words(std::string_view title) {
    std::vector<std::string> words = words_of(title.substr(0, kTitleMaxBytes));
    return WordSet(words.begin(), words.end());
}

// The share of the heading's words, by length, that the title has too.
float title_similarity(const WordSet& title, std::string_view heading) {
    // Each word weighs its length plus one. With title words {big, news} and heading "Big news
    // today", total is 4+5+6=15 and foreign is 6, so similarity is 1-6/15=0.6 and the heading is
    // kept. A heading with no words gives 0 and never matches.
    std::size_t total = 0, foreign = 0;
    for (const std::string& w : words_of(heading)) {
        total += w.size() + 1;
        if (!title.count(w)) foreign += w.size() + 1;
    }
    if (total == 0) return 0;
    return 1.0f - static_cast<float>(foreign) / static_cast<float>(total);
}

// A node counts as a byline by its class or id hint, by rel="author", or by an itemprop containing
// "author" anywhere, so "authorName" matches too.
bool names_byline(const PageNode& n) {
    if (n.hints.byline) return true;
    auto el = n.element();
    if (auto rel = el.attr("rel"); rel && *rel == "author") return true;
    auto prop = el.attr("itemprop");
    return prop && prop->find("author") != std::string_view::npos;
}

// One Cleaner serves every root of a selection, so the seen flags carry from root to root. At most
// one title heading and one byline are dropped per selection.
class Cleaner {
public:
    // The title's word set is built once here and reused for every heading compared.
    Cleaner(PageTree& tree, const Rules& rules, std::string_view title)
        : tree_(tree), rules_(rules), title_(title_words(title)) {}

    // Characters the subtree of root keeps.
    std::uint32_t clean(std::uint32_t root);

private:
    bool drops(std::uint32_t i, const Context& context);
    bool drops_heading(std::uint32_t i);
    bool drops_conditionally(std::uint32_t i, const Context& context) const;

    PageTree& tree_;
    const Rules& rules_;
    WordSet title_;
    // Set once a heading has been dropped for repeating the title; no later heading is compared
    // after that.
    bool title_heading_seen_ = false;
    // Set once a byline has been dropped; later author-named nodes are kept.
    bool byline_seen_ = false;
};

// When name weights are used, any h1 or h2 with a negative weight is dropped. Otherwise only the
// first short heading that repeats the title is dropped. n.end - i is the size of the node's
// subtree in the array, and capping it bounds the work text_of does.
bool Cleaner::drops_heading(std::uint32_t i) {
    const PageNode& n = tree_[i];
    if (rules_.weight_names && n.hints.weight < 0) return true;
    if (title_heading_seen_ || title_.empty() || n.totals.chars > kTitleHeadingMaxChars ||
        n.end - i > kTitleHeadingMaxNodes)
        return false;
    if (title_similarity(title_, tree_.text_of(i)) <= kTitleSimilarity) return false;
    // The flag is set only after a match, so headings that fail the similarity test leave later
    // headings still eligible.
    title_heading_seen_ = true;
    return true;
}

// The tests run in order and the first to decide wins. Anything inside code or a data table, or
// holding a data table, is kept. A negative weight drops the node, and ten or more commas keep it
// as prose. After that, ratios of images, list items, inputs, links and embeds to paragraphs and
// characters decide.
bool Cleaner::drops_conditionally(std::uint32_t i, const Context& context) const {
    const PageNode& n = tree_[i];
    const Totals& t = n.totals;
    if (context.code || context.data_tables || n.is_data_table || t.data_tables) return false;
    const int weight = rules_.weight_names ? n.hints.weight : 0;
    if (weight < 0) return true;
    if (t.commas >= 10) return false;
    const float chars = static_cast<float>(t.chars);
    // A node counts as a list when it is ul or ol, or when more than 90% of its characters lie in
    // list text.
    const bool is_list = n.tag == GUMBO_TAG_UL || n.tag == GUMBO_TAG_OL ||
                         (t.chars && static_cast<float>(t.list_chars) / chars > 0.9f);
    const bool in_figure = context.figures > 0;
    const float paragraphs = static_cast<float>(t.paragraphs);
    const float images = static_cast<float>(t.images);
    const float link_density = n.link_density();
    const float heading_density = t.chars ? static_cast<float>(t.heading_chars) / chars : 0;
    // Image-heavy blocks outside figures are dropped. For example, 4 images with 1 paragraph gives
    // 0.25, which is below 0.5, so the node is dropped.
    if (!in_figure && t.images > 1 && paragraphs / images < 0.5f) return true;
    // A non-list is dropped only when its list items exceed its paragraphs by more than 100.
    if (!is_list && static_cast<float>(t.list_items) - 100 > paragraphs) return true;
    // The division is on integers, so with 0 to 2 paragraphs any input drops the node. With 3
    // paragraphs, 2 inputs exceed 1, so the node is dropped.
    if (t.inputs > t.paragraphs / 3) return true;
    // This drops short link bits: fewer than 25 characters, any links, not mostly heading text,
    // and no images or more than two.
    if (!is_list && !in_figure && heading_density < 0.9f && t.chars < 25 &&
        (t.images == 0 || t.images > 2) && link_density > 0)
        return true;
    // Lightly weighted non-lists tolerate a link density of up to 0.2. Nodes weighted 25 or more,
    // lists included, tolerate up to 0.5.
    if (!is_list && weight < 25 && link_density > 0.2f) return true;
    if (weight >= 25 && link_density > 0.5f) return true;
    // One embed is dropped unless at least 75 characters go with it; two or more always are.
    if ((t.embeds == 1 && t.chars < 75) || t.embeds > 1) return true;
    // A node that passes every test is still dropped when it is blank.
    return n.is_blank();
}

// The order sets priority. Inside code nothing is dropped. Widgets and the first byline go next,
// then a title-repeating or negatively named h1 or h2, then blank paragraphs and headings. Only
// div, ul and table reach the conditional tests, and only when that rule is on.
bool Cleaner::drops(std::uint32_t i, const Context& context) {
    const PageNode& n = tree_[i];
    if (context.code) return false;
    if (n.hints.widget && n.totals.chars < kWidgetMaxChars) return true;
    if (!byline_seen_ && n.totals.chars > 0 && n.totals.chars < kBylineMaxChars && names_byline(n)) {
        byline_seen_ = true;
        return true;
    }
    // Any nonzero level counts as a heading in the blank test below, not just levels 1 and 2.
    const int level = heading_level(n.tag);
    if ((level == 1 || level == 2) && drops_heading(i)) return true;
    if ((n.tag == GUMBO_TAG_P || level) && n.is_blank()) return true;
    if (!rules_.clean_conditionally) return false;
    switch (n.tag) {
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_UL:
        case GUMBO_TAG_TABLE: return drops_conditionally(i, context);
        default: return false;
    }
}

// Walks the subtree in array order, where each node's descendants occupy [i, end). An explicit
// stack holds each open ancestor's end and the context inside it. Dropping a node marks it,
// subtracts its characters and jumps to its end, which skips its whole subtree. The root itself is
// never judged.
std::uint32_t Cleaner::clean(std::uint32_t root) {
    struct Open {
        std::uint32_t end;
        Context context;
    };
    // The bottom frame stands for the root and is never popped, since the pop loop keeps at least
    // one frame.
    std::vector<Open> open{{tree_[root].end, {}}};
    // The count starts from all of the root's characters, and each dropped subtree is subtracted
    // from it.
    std::uint32_t kept = tree_[root].totals.chars;
    for (std::uint32_t i = root; i < tree_[root].end;) {
        while (open.size() > 1 && open.back().end <= i) open.pop_back();
        PageNode& n = tree_[i];
        // Text nodes and nodes already marked dropped are passed over along with their subtrees.
        if (!n.is_element || n.dropped) {
            i = n.end;
            continue;
        }
        const Context& context = open.back().context;
        if (i != root && drops(i, context)) {
            n.dropped = true;
            // The min keeps the unsigned count from wrapping should the subtracted totals exceed
            // what is left.
            kept -= std::min(kept, n.totals.chars);
            i = n.end;
            continue;
        }
        // A child's context is its parent's context plus whatever this node adds.
        Context inner = context;
        inner.figures += n.tag == GUMBO_TAG_FIGURE;
        inner.code += n.tag == GUMBO_TAG_PRE || n.tag == GUMBO_TAG_CODE;
        inner.data_tables += n.is_data_table;
        // A frame is pushed even for a leaf element; it is popped once i reaches that element's
        // end.
        open.push_back({n.end, inner});
        ++i;
    }
    return kept;
}

}  // namespace

// Roots are cleaned in selection order with one shared Cleaner, and the characters each keeps are
// summed.
std::uint32_t clean_selection(PageTree& tree, const Selection& selection, const Rules& rules,
                              std::string_view title) {
    Cleaner cleaner(tree, rules, title);
    std::uint32_t kept = 0;
    for (std::uint32_t root : selection.roots) kept += cleaner.clean(root);
    return kept;
}

}  // namespace kwo_html::extract
