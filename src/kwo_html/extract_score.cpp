// Candidate scoring: each paragraph scores by its length and commas, the score
// flows to its ancestors, links discount it, and the best candidate with its
// related siblings is the article.
#include <algorithm>

#include "extract_select.hpp"
#include "import_reader.hpp"

namespace kwo_html::extract {

namespace {

// Each paragraph credits at most five ancestors, and text under 25 characters credits none; the
// ranking keeps five candidates, and three runners-up at 75% or more of the best score are needed
// to raise it.
constexpr int kAncestorLevels = 5;
constexpr std::uint32_t kMinParagraphChars = 25;
constexpr std::size_t kTopCandidates = 5;
constexpr std::size_t kRunnersUpToShare = 3;
constexpr float kRunnerUpRatio = 0.75f;

// One point, plus one per comma, plus one per full hundred characters up to three: 250 characters
// with 2 commas score 1 + 2 + 2 = 5, and any length from 300 up earns the same 3.
float paragraph_score(std::uint32_t chars, std::uint32_t commas) {
    return 1.0f + static_cast<float>(commas) + static_cast<float>(std::min<std::uint32_t>(chars / 100, 3));
}

// Works on the tree in place, setting each node's candidate flag and score; select_content calls
// score_paragraphs, discount_links and choose in that order.
class Scorer {
public:
    Scorer(PageTree& tree, const Rules& rules) : tree_(tree), rules_(rules) {}

    void score_paragraphs();
    void discount_links();
    Selection choose();

private:
    void make_candidate(std::uint32_t i);
    void credit_ancestors(std::uint32_t first, std::uint32_t chars, std::uint32_t commas);
    void score_loose_runs(std::uint32_t container);
    std::vector<std::uint32_t> top_candidates() const;
    std::uint32_t raise_to_shared_ancestor(std::uint32_t top, const std::vector<std::uint32_t>& ranked);
    std::uint32_t raise_while_parent_scores(std::uint32_t top);
    std::uint32_t raise_through_only_children(std::uint32_t top);
    bool sibling_belongs(std::uint32_t sibling, std::uint32_t top);
    std::size_t element_children(std::uint32_t i) const;

    PageTree& tree_;
    const Rules& rules_;
};

// A node gets its base score only once, so credit it has already received is never reset when a
// later paragraph reaches it.
void Scorer::make_candidate(std::uint32_t i) {
    PageNode& n = tree_[i];
    if (n.candidate) return;
    n.candidate = true;
    n.score = static_cast<float>(tag_base_score(n.tag) + (rules_.weight_names ? n.hints.weight : 0));
}

// The parent takes the whole score, the grandparent half, and each level above
// a third of the level number's share. The html element takes nothing.
void Scorer::credit_ancestors(std::uint32_t first, std::uint32_t chars, std::uint32_t commas) {
    if (chars < kMinParagraphChars) return;
    const float score = paragraph_score(chars, commas);
    std::uint32_t a = first;
    for (int level = 0; level < kAncestorLevels && a != kNoNode; ++level) {
        if (tree_[a].parent == kNoNode) break;
        make_candidate(a);
        // Dividers run 1, 2, 6, 9, 12: a score of 5 gives the parent 5, the grandparent 2.5, then
        // about 0.83, 0.56 and 0.42.
        const float divider = level == 0 ? 1.0f : level == 1 ? 2.0f : static_cast<float>(level * 3);
        tree_[a].score += score / divider;
        a = tree_[a].parent;
    }
}

// Text and inline elements that sit directly in a container between blocks read
// as paragraphs of that container.
void Scorer::score_loose_runs(std::uint32_t container) {
    // Phrasing children add up into one run; each non-phrasing child hands the run so far to the
    // container at full weight and starts a new one, and a run under the minimum length credits
    // nothing.
    std::uint32_t chars = 0, commas = 0;
    tree_.for_each_child(container, [&](std::uint32_t c) {
        const PageNode& child = tree_[c];
        if (child.is_phrasing()) {
            chars += child.totals.chars;
            commas += child.totals.commas;
            return;
        }
        credit_ancestors(container, chars, commas);
        chars = commas = 0;
    });
    credit_ancestors(container, chars, commas);
}

void Scorer::score_paragraphs() {
    const auto count = static_cast<std::uint32_t>(tree_.nodes().size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const PageNode& n = tree_[i];
        if (!n.is_element || n.dropped) continue;
        // Paragraphs, sections, headings of level 2 and below, and containers holding no block
        // each score whole into their parent; containers that hold blocks score only their loose
        // runs.
        const bool unit = n.role == TagRole::Paragraph || n.tag == GUMBO_TAG_SECTION ||
                          heading_level(n.tag) >= 2 ||
                          (n.role == TagRole::Container && !n.totals.has_block);
        if (unit) credit_ancestors(n.parent, n.totals.chars, n.totals.commas);
        else if (n.role == TagRole::Container) score_loose_runs(i);
    }
}

// Runs after all credit is in, so each score is cut once by its own link density; a density of 1
// or more leaves 0.
void Scorer::discount_links() {
    for (PageNode& n : tree_.nodes())
        if (n.candidate) n.score *= 1.0f - std::min(1.0f, n.link_density());
}

std::vector<std::uint32_t> Scorer::top_candidates() const {
    std::vector<std::uint32_t> ranked;
    const auto count = static_cast<std::uint32_t>(tree_.nodes().size());
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!tree_[i].candidate) continue;
        // Insertion into a list kept best-first; a strict comparison puts an equal score after the
        // earlier node, so ties keep document order.
        auto at = std::find_if(ranked.begin(), ranked.end(),
                               [&](std::uint32_t r) { return tree_[i].score > tree_[r].score; });
        // A full list skips a node that would land past its end.
        if (at == ranked.end() && ranked.size() >= kTopCandidates) continue;
        ranked.insert(at, i);
        if (ranked.size() > kTopCandidates) ranked.pop_back();
    }
    return ranked;
}

// When several runners-up score nearly as well as the best and share an
// ancestor with it, the article is that ancestor: a story split into boxes.
std::uint32_t Scorer::raise_to_shared_ancestor(std::uint32_t top,
                                               const std::vector<std::uint32_t>& ranked) {
    // Only runners-up within the ratio count: with a best of 40, scores 35, 32 and 31 qualify and
    // 20 does not.
    std::vector<std::uint32_t> close;
    for (std::size_t k = 1; k < ranked.size(); ++k)
        if (tree_[ranked[k]].score / tree_[top].score >= kRunnerUpRatio) close.push_back(ranked[k]);
    if (close.size() < kRunnersUpToShare) return top;
    std::vector<std::uint8_t> shared(tree_.nodes().size(), 0);
    for (std::uint32_t runner : close)
        for (std::uint32_t a = tree_[runner].parent; a != kNoNode; a = tree_[a].parent) ++shared[a];
    // The nearest ancestor of the best, below body, that holds at least three close runners-up
    // becomes the article and is made a candidate so it has a score.
    for (std::uint32_t a = tree_[top].parent; a != kNoNode && tree_[a].tag != GUMBO_TAG_BODY;
         a = tree_[a].parent) {
        if (shared[a] >= kRunnersUpToShare) {
            make_candidate(a);
            return a;
        }
    }
    return top;
}

// Climbs while an ancestor scores higher than the level below it, and stops at
// one that scores under a third of the best.
std::uint32_t Scorer::raise_while_parent_scores(std::uint32_t top) {
    // The floor stays a third of the starting score; non-candidate ancestors are passed over
    // without changing the level compared against.
    float last = tree_[top].score;
    const float floor = last / 3;
    for (std::uint32_t a = tree_[top].parent; a != kNoNode && tree_[a].tag != GUMBO_TAG_BODY;
         a = tree_[a].parent) {
        if (!tree_[a].candidate) continue;
        if (tree_[a].score < floor) break;
        // Returns the first ancestor that beats the level below: from 30, a parent at 25 becomes
        // the new level, and a grandparent at 28 is returned.
        if (tree_[a].score > last) return a;
        last = tree_[a].score;
    }
    return top;
}

std::size_t Scorer::element_children(std::uint32_t i) const {
    std::size_t n = 0;
    tree_.for_each_child(i, [&](std::uint32_t c) { n += tree_[c].is_element ? 1 : 0; });
    return n;
}

// Wrappers whose only element child is the article take its place, since text nodes are not
// counted; the result is made a candidate so sibling_belongs has a score to compare with.
std::uint32_t Scorer::raise_through_only_children(std::uint32_t top) {
    for (std::uint32_t a = tree_[top].parent;
         a != kNoNode && tree_[a].tag != GUMBO_TAG_BODY && element_children(a) == 1;
         a = tree_[a].parent)
        top = a;
    make_candidate(top);
    return top;
}

bool ends_sentence(const std::string& text) {
    return !text.empty() && (text.back() == '.' || text.find(". ") != std::string::npos);
}

bool Scorer::sibling_belongs(std::uint32_t sibling, std::uint32_t top) {
    const PageNode& s = tree_[sibling];
    const PageNode& t = tree_[top];
    if (!s.is_element) return false;
    // With a top score of 60 the threshold is 12, and a sibling with the same non-empty class gets
    // 12 more, so even a sibling scoring 1 passes.
    const float threshold = std::max(10.0f, t.score * 0.2f);
    float bonus = 0;
    auto sc = s.element().attr("class");
    auto tc = t.element().attr("class");
    if (sc && tc && !sc->empty() && *sc == *tc) bonus = t.score * 0.2f;
    if (s.candidate && s.score + bonus >= threshold) return true;
    const bool prose = s.tag == GUMBO_TAG_P || (s.role == TagRole::Container && !s.totals.has_block);
    if (!prose) return false;
    const float density = s.link_density();
    const std::uint32_t chars = s.totals.chars;
    // Prose that is not a scored candidate still belongs: over 80 characters with under a quarter
    // in links, or shorter with no links and ending like a sentence.
    if (chars > 80) return density < 0.25f;
    return chars > 0 && density == 0 && ends_sentence(tree_.text_of(sibling));
}

Selection Scorer::choose() {
    const std::vector<std::uint32_t> ranked = top_candidates();
    Selection selection;
    // With no candidate, or with body ranked first, the selection is the whole body, or empty when
    // the page has none.
    if (ranked.empty() || tree_[ranked.front()].tag == GUMBO_TAG_BODY) {
        if (tree_.body() != kNoNode) selection.roots.push_back(tree_.body());
        return selection;
    }
    std::uint32_t top = raise_to_shared_ancestor(ranked.front(), ranked);
    top = raise_while_parent_scores(top);
    top = raise_through_only_children(top);
    const std::uint32_t parent = tree_[top].parent;
    if (parent == kNoNode || tree_[top].tag == GUMBO_TAG_BODY) {
        selection.roots.push_back(top);
        return selection;
    }
    // Siblings are visited in child order, so the roots come out in document order with the
    // article among them.
    tree_.for_each_child(parent, [&](std::uint32_t c) {
        if (c == top || sibling_belongs(c, top)) selection.roots.push_back(c);
    });
    return selection;
}

}  // namespace

Selection select_content(PageTree& tree, const Rules& rules) {
    Scorer scorer(tree, rules);
    scorer.score_paragraphs();
    scorer.discount_links();
    return scorer.choose();
}

}  // namespace kwo_html::extract
