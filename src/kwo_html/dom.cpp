/*
 * Reads the tree builder's output. Attribute, class and parent lookups read GumboNode fields
 * directly, while descendant text and selector search go through walk_descendants and so pass over
 * inert elements and their content. Document sets up the parse: it points the builder's allocator
 * at its arena, cuts the page to a length the builder can index, applies the depth bound, and
 * parses the result.
 */
#include "dom.hpp"

#include "depth_bound.hpp"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kwo_html::dom {

// ---- elements ----------------------------------------------------------------

std::optional<std::string_view> Element::attr(const char* name) const {
    const GumboAttribute* a = gumbo_get_attribute(&element().attributes, name);
    if (!a) return std::nullopt;
    return std::string_view(a->value);
}

namespace {

// Vertical tab 0x0B is not a separator here, unlike the ASCII white space in kwo_core's trimming
// helpers.
bool is_ascii_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Calls `fn` for each class name in `value` until it returns true.
template <class Fn>
bool any_class(std::string_view value, Fn&& fn) {
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && is_ascii_white_space(value[i])) ++i;
        std::size_t start = i;
        while (i < value.size() && !is_ascii_white_space(value[i])) ++i;
        // Runs of separators yield no empty names: "  a  b " gives "a" and then "b".
        if (i > start && fn(value.substr(start, i - start))) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string_view> Element::classes() const {
    std::vector<std::string_view> out;
    if (auto value = attr("class")) {
        any_class(*value, [&](std::string_view c) {
            out.push_back(c);
            // Returning false keeps the split going, so every name is collected.
            return false;
        });
    }
    return out;
}

bool Element::has_class(std::string_view name) const {
    auto value = attr("class");
    return value && any_class(*value, [&](std::string_view c) { return c == name; });
}

std::optional<Element> Element::parent_element() const {
    const GumboNode* parent = node_->parent;
    // The html element's parent is the document node, which is not an element, so root gets none.
    if (!parent) return std::nullopt;
    if (parent->type != GUMBO_NODE_ELEMENT && parent->type != GUMBO_NODE_TEMPLATE)
        return std::nullopt;
    return Element(parent);
}

void Element::append_descendant_text(std::string& out) const {
    walk_descendants(node_, [&](Node n, std::size_t) {
        // The walk does not enter inert elements, so script and style text never reaches out.
        if (n.kind() == NodeKind::Text) out.append(n.text());
        return Walk::Continue;
    });
}

std::string Element::descendant_text() const {
    std::string out;
    append_descendant_text(out);
    return out;
}

// ---- selectors ---------------------------------------------------------------

bool Selector::matches(const Element& el) const {
    if (tag_ != GUMBO_TAG_LAST && el.tag() != tag_) return false;
    if (!attr_) return true;
    auto value = el.attr(attr_);
    // An absent attribute fails the same way as one with another value, and the comparison is
    // exact and case-sensitive.
    return value && *value == value_;
}

std::optional<Element> first_match(const GumboNode* root, const Selector& sel) {
    std::optional<Element> found;
    walk_descendants(root, [&](Node n, std::size_t) {
        auto el = n.as_element();
        // as_element gives none for inert elements and the walk skips their content, so neither
        // can match.
        if (el && sel.matches(*el)) {
            found = *el;
            return Walk::Stop;
        }
        return Walk::Continue;
    });
    return found;
}

namespace selectors {

// Each function builds its selector on the first call, and a function-local static is initialized
// only once even when first calls are concurrent.
#define KWO_TYPE_SELECTOR(fn, tag)                              \
    const Selector& fn() {                                      \
        static const Selector selector = Selector::type(tag);   \
        return selector;                                        \
    }

KWO_TYPE_SELECTOR(title, GUMBO_TAG_TITLE)
KWO_TYPE_SELECTOR(body, GUMBO_TAG_BODY)
KWO_TYPE_SELECTOR(article, GUMBO_TAG_ARTICLE)
KWO_TYPE_SELECTOR(main_element, GUMBO_TAG_MAIN)
KWO_TYPE_SELECTOR(caption, GUMBO_TAG_CAPTION)
KWO_TYPE_SELECTOR(thead, GUMBO_TAG_THEAD)
KWO_TYPE_SELECTOR(tbody, GUMBO_TAG_TBODY)
KWO_TYPE_SELECTOR(tr, GUMBO_TAG_TR)
KWO_TYPE_SELECTOR(th, GUMBO_TAG_TH)
KWO_TYPE_SELECTOR(td, GUMBO_TAG_TD)
KWO_TYPE_SELECTOR(img, GUMBO_TAG_IMG)
KWO_TYPE_SELECTOR(figcaption, GUMBO_TAG_FIGCAPTION)
KWO_TYPE_SELECTOR(source, GUMBO_TAG_SOURCE)
KWO_TYPE_SELECTOR(p, GUMBO_TAG_P)
KWO_TYPE_SELECTOR(code, GUMBO_TAG_CODE)

#undef KWO_TYPE_SELECTOR

const Selector& meta_description() {
    static const Selector selector =
        Selector::type_with_attr(GUMBO_TAG_META, "name", "description");
    return selector;
}

const Selector& role_main() {
    static const Selector selector = Selector::attr_equals("role", "main");
    return selector;
}

}  // namespace selectors

// ---- documents ---------------------------------------------------------------

namespace {

void* allocate(void* arena, std::size_t size) {
    return static_cast<kwo_core::ChunkArena*>(arena)->allocate(size);
}
// Freeing nothing is enough, because the arena's memory goes all at once with the Document.
void deallocate(void*, void*) {}

// The tree builder keeps offsets as 32-bit numbers; text past that is not read.
std::size_t parse_length(std::string_view html) {
    constexpr std::size_t kMax = std::numeric_limits<unsigned int>::max() - 1;
    return html.size() < kMax ? html.size() : kMax;
}

// The tree builder asks for about this many bytes per byte of a page (nodes, their
// text, attribute copies), plus its own state of a few kilobytes.
constexpr std::size_t kArenaBytesPerPageByte = 8;

}  // namespace

Document::Document(std::string_view html)
    : arena_(html.size() * kArenaBytesPerPageByte), options_(kGumboDefaultOptions) {
    // The builder hands userdata back to allocate, which casts it to the arena.
    options_.allocator = allocate;
    options_.deallocator = deallocate;
    options_.userdata = &arena_;
    // The library copies its stack of open elements into every recorded parse
    // error, which costs memory quadratic in the nesting depth: record none.
    options_.max_errors = 0;
    // page views either html or bounded_, and the tree can point into it, so bounded_ is a member
    // and html must outlive the Document.
    std::string_view page = depth::bound_depth(html.substr(0, parse_length(html)), bounded_);
    output_ = gumbo_parse_with_options(&options_, page.data(), static_cast<unsigned int>(page.size()));
}

// The arena releases the whole tree.
Document::~Document() = default;

std::optional<Element> Document::root() const {
    // Both a failed parse and a tree without a root element give none.
    if (!output_ || !output_->root) return std::nullopt;
    return Element(output_->root);
}

}  // namespace kwo_html::dom
