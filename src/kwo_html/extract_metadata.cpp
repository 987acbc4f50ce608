// Page metadata for the extractor: one walk collects meta tags, the title, the
// canonical link, the language and JSON-LD; each field then takes the first
// source that has it.
#include "extract_metadata.hpp"

#include <array>
#include <map>
#include <string_view>

#include "../kwo_core/json_syntax.hpp"
#include "../kwo_core/unicode.hpp"
#include "extract_hints.hpp"

namespace kwo_html::extract {

namespace {

using kwo_core::json::Value;

// Meta names the fields read, lower-cased; anything else is not kept.
constexpr std::string_view kTitleKeys[] = {"og:title", "twitter:title", "dc:title",
                                           "dcterm:title", "parsely-title", "title"};
// Within each key list, order is priority: first_meta returns the value of the earliest key
// present.
constexpr std::string_view kAuthorKeys[] = {"author", "dc:creator", "dcterm:creator",
                                            "parsely-author", "article:author", "byl"};
// Date keys are compared after lower-casing, which is why "datepublished" is written in lower
// case.
constexpr std::string_view kPublishedKeys[] = {
    "article:published_time", "og:published_time", "datepublished", "parsely-pub-date",
    "dcterms.issued", "dcterms.created", "dc.date", "date", "pubdate", "publishdate"};
constexpr std::string_view kSummaryKeys[] = {"og:description", "description", "dc:description",
                                             "dcterm:description", "twitter:description"};
// The site name comes from these meta keys before JSON-LD's publisher.
constexpr std::string_view kSiteKeys[] = {"og:site_name", "application-name"};
// og:url is used only when there is no canonical link.
constexpr std::string_view kUrlKeys[] = {"og:url"};
// These meta keys come last for language, after the html lang attribute and JSON-LD's inLanguage.
constexpr std::string_view kLanguageKeys[] = {"content-language", "og:locale"};

// Separators between a story's title and the site's name.
constexpr std::string_view kTitleSeparators[] = {" | ", " - ", " \xE2\x80\x93 ", " \xE2\x80\x94 ",
                                                 " :: ", " \xC2\xBB ", " / ", " \xC2\xB7 "};

// Runs of space, tab, newline, carriage return or form feed become one space. A space is written
// only before a later character and never at the start, so "  A \n\t B " gives "A B".
std::string collapse_space(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : kwo_core::trim(text)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Looks for an exact, case-sensitive match; callers lower-case the key first.
template <std::size_t N>
bool is_one_of(std::string_view key, const std::string_view (&keys)[N]) {
    for (std::string_view k : keys)
        if (k == key) return true;
    return false;
}

// Only keys some field reads are stored, so the meta map holds no other names.
bool is_wanted_key(std::string_view key) {
    return is_one_of(key, kTitleKeys) || is_one_of(key, kAuthorKeys) ||
           is_one_of(key, kPublishedKeys) || is_one_of(key, kSummaryKeys) ||
           is_one_of(key, kSiteKeys) || is_one_of(key, kUrlKeys) || is_one_of(key, kLanguageKeys);
}

// Splits on spaces and lower-cases each token, so rel="Canonical alternate" has the token
// "canonical". The token argument must already be lower case.
bool has_token(std::string_view list, std::string_view token) {
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && list[i] == ' ') ++i;
        std::size_t start = i;
        while (i < list.size() && list[i] != ' ') ++i;
        if (ascii_lowered(list.substr(start, i - start)) == token) return true;
    }
    return false;
}

// A linear search that returns the first member with this key; it returns null when the value is
// not an object.
const Value* member(const Value& object, std::string_view key) {
    if (object.kind != Value::Object) return nullptr;
    for (const auto& [k, v] : object.members)
        if (k == key) return &v;
    return nullptr;
}

// Only string members are read; a number, object or missing member gives an empty string.
std::string string_member(const Value& object, std::string_view key) {
    const Value* v = member(object, key);
    return v && v->kind == Value::String ? collapse_space(v->text) : std::string();
}

// "Article" and "Posting" match anywhere, so NewsArticle and BlogPosting qualify, while "Report"
// and "APIReference" must match exactly.
bool is_article_type(std::string_view type) {
    return type.find("Article") != std::string_view::npos ||
           type.find("Posting") != std::string_view::npos || type == "Report" ||
           type == "APIReference";
}

// @type may be one string or an array, and any article type in the array qualifies the object.
bool is_article(const Value& v) {
    const Value* type = member(v, "@type");
    if (!type) return false;
    if (type->kind == Value::String) return is_article_type(type->text);
    if (type->kind != Value::Array) return false;
    for (const Value& t : type->items)
        if (t.kind == Value::String && is_article_type(t.text)) return true;
    return false;
}

// A name, an object with a name, or a list of either, joined with commas.
std::string names_of(const Value* v) {
    // For example, the author list [{"name":"A"}, "B", {}] gives "A, B"; entries without a name
    // are skipped without leaving an empty slot.
    if (!v) return {};
    if (v->kind == Value::String) return collapse_space(v->text);
    if (v->kind == Value::Object) return string_member(*v, "name");
    if (v->kind != Value::Array) return {};
    std::string out;
    for (const Value& item : v->items) {
        std::string name = item.kind == Value::String ? collapse_space(item.text)
                                                      : string_member(item, "name");
        if (name.empty()) continue;
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// The article object of a JSON-LD block: the block itself, an item of a
// top-level list, or an item of its "@graph".
const Value* find_article(const Value& root) {
    // The search goes no deeper than the root, its array items or @graph items, and one @graph
    // inside each of those items. The first article found wins.
    if (is_article(root)) return &root;
    const Value* list = root.kind == Value::Array ? &root : member(root, "@graph");
    if (!list || list->kind != Value::Array) return nullptr;
    for (const Value& item : list->items) {
        if (is_article(item)) return &item;
        if (const Value* graph = member(item, "@graph"); graph && graph->kind == Value::Array)
            for (const Value& inner : graph->items)
                if (is_article(inner)) return &inner;
    }
    return nullptr;
}

// Holds the raw value from each source; read_metadata then picks among them field by field.
struct Collected {
    // Keys are lower-cased, and emplace keeps the first value met in document order.
    std::map<std::string, std::string> meta;  // first value of each wanted key
    std::string title_element;
    std::string first_h1;
    std::string canonical;
    std::string html_lang;
    PageMetadata json_ld;
    // Once set, later ld+json scripts are not parsed at all.
    bool json_ld_found = false;
};

// A block that fails to parse or holds no article leaves json_ld_found unset, so a later block
// still gets a chance. The headline is preferred as title, and name is used when it is missing.
void read_json_ld(std::string_view text, Collected& c) {
    if (c.json_ld_found) return;
    kwo_core::json::Cursor cursor(text);
    Value root;
    if (!cursor.read_value(root)) return;
    const Value* article = find_article(root);
    if (!article) return;
    c.json_ld_found = true;
    PageMetadata& m = c.json_ld;
    m.title = string_member(*article, "headline");
    if (m.title.empty()) m.title = string_member(*article, "name");
    m.author = names_of(member(*article, "author"));
    m.published = string_member(*article, "datePublished");
    m.summary = string_member(*article, "description");
    m.site_name = names_of(member(*article, "publisher"));
    m.language = string_member(*article, "inLanguage");
}

// The content must still be non-empty after collapsing, or the meta is ignored. Every wanted key
// under any of the four attributes gets the same value.
void read_meta(const dom::Element& el, Collected& c) {
    auto content = el.attr("content");
    if (!content) return;
    std::string value = collapse_space(*content);
    if (value.empty()) return;
    for (const char* attr : {"property", "name", "itemprop", "http-equiv"}) {
        auto names = el.attr(attr);
        if (!names) continue;
        // One meta may carry several space-separated property names.
        std::size_t i = 0;
        std::string_view list = *names;
        while (i < list.size()) {
            while (i < list.size() && list[i] == ' ') ++i;
            std::size_t start = i;
            while (i < list.size() && list[i] != ' ') ++i;
            std::string key = ascii_lowered(list.substr(start, i - start));
            // emplace leaves an earlier value for the same key in place.
            if (is_wanted_key(key)) c.meta.emplace(key, value);
        }
    }
}

// A single walk collects every source. Only the first title element, first h1 and first canonical
// link are kept. Non-element nodes and the insides of title, h1, script, style, template and
// noscript are not descended into.
Collected collect(const dom::Document& page) {
    Collected c;
    if (auto root = page.root())
        if (auto lang = root->attr("lang")) c.html_lang = collapse_space(*lang);
    dom::walk_descendants(page.node(), [&](dom::Node node, std::size_t) {
        auto el = node.as_element();
        if (!el) return dom::Walk::SkipChildren;
        switch (el->tag()) {
            case GUMBO_TAG_META: read_meta(*el, c); break;
            case GUMBO_TAG_TITLE:
                if (c.title_element.empty()) c.title_element = collapse_space(el->descendant_text());
                return dom::Walk::SkipChildren;
            case GUMBO_TAG_H1:
                if (c.first_h1.empty()) c.first_h1 = collapse_space(el->descendant_text());
                return dom::Walk::SkipChildren;
            case GUMBO_TAG_LINK:
                if (auto rel = el->attr("rel"); rel && has_token(*rel, "canonical") && c.canonical.empty())
                    c.canonical = collapse_space(el->attr("href").value_or(""));
                break;
            case GUMBO_TAG_SCRIPT:
                // The type must equal application/ld+json after lower-casing, and the script's
                // text is parsed as JSON.
                if (auto type = el->attr("type"); type && ascii_lowered(*type) == "application/ld+json")
                    read_json_ld(el->descendant_text(), c);
                return dom::Walk::SkipChildren;
            case GUMBO_TAG_STYLE:
            case GUMBO_TAG_TEMPLATE:
            case GUMBO_TAG_NOSCRIPT: return dom::Walk::SkipChildren;
            default: break;
        }
        return dom::Walk::Continue;
    });
    return c;
}

// Priority follows the order of the key list, not the order the metas appear in the page.
template <std::size_t N>
std::string first_meta(const Collected& c, const std::string_view (&keys)[N]) {
    for (std::string_view k : keys)
        if (auto it = c.meta.find(std::string(k)); it != c.meta.end()) return it->second;
    return {};
}

// Returns the first non-empty value in argument order. Every argument is built before the choice
// is made.
std::string first_of(std::initializer_list<std::string> values) {
    for (const std::string& v : values)
        if (!v.empty()) return v;
    return {};
}

// Counts runs of bytes other than a space; only ' ' separates words, which suits text already
// collapsed.
std::size_t word_count(std::string_view text) {
    std::size_t n = 0;
    bool in_word = false;
    for (char c : text) {
        bool space = c == ' ';
        if (!space && !in_word) ++n;
        in_word = !space;
    }
    return n;
}

// An author meta that holds a link or a path is cleared, so JSON-LD's author or nothing is used.
bool looks_like_url(std::string_view v) {
    return v.starts_with("http://") || v.starts_with("https://") || v.starts_with("/");
}

// Drops " | Site" when the tail is exactly the site's name.
std::string without_site_name(std::string_view title, std::string_view site_name) {
    // Separators are tried in table order, and the title must be strictly longer than " sep site".
    // "Story | Site" with site "Site" gives "Story", while " | Site" alone is kept whole.
    std::string t = collapse_space(title);
    if (site_name.empty()) return t;
    for (std::string_view sep : kTitleSeparators) {
        std::string tail = std::string(sep) + std::string(site_name);
        if (t.size() > tail.size() && t.ends_with(tail)) return t.substr(0, t.size() - tail.size());
    }
    return t;
}

}  // namespace

// Cuts at whichever separator occurs last in the title. The head is kept when the tail is the site
// name or when the head has at least three words. "Big Storm Hits Coast - News" gives the
// four-word head, while "Home - News" stays whole.
std::string title_without_site(std::string_view title, std::string_view site_name) {
    std::string t = collapse_space(title);
    std::size_t cut = std::string::npos;
    std::size_t cut_size = 0;
    for (std::string_view sep : kTitleSeparators) {
        std::size_t at = t.rfind(sep);
        if (at != std::string::npos && (cut == std::string::npos || at > cut)) {
            cut = at;
            cut_size = sep.size();
        }
    }
    if (cut == std::string::npos) return t;
    std::string_view head = std::string_view(t).substr(0, cut);
    std::string_view tail = std::string_view(t).substr(cut + cut_size);
    if (!site_name.empty() && tail == site_name) return std::string(head);
    if (word_count(head) >= 3) return std::string(head);
    return t;
}

// The site name is settled first because two title steps strip it. JSON-LD leads for title, author
// and published; meta leads for site and summary. Language takes html lang first, and url takes
// the canonical link before og:url.
PageMetadata read_metadata(const dom::Document& page) {
    const Collected c = collect(page);
    const PageMetadata& ld = c.json_ld;
    PageMetadata m;
    m.site_name = first_of({first_meta(c, kSiteKeys), ld.site_name});
    std::string from_meta = first_meta(c, kTitleKeys);
    m.title = first_of({ld.title, without_site_name(from_meta, m.site_name),
                        title_without_site(c.title_element, m.site_name), c.first_h1});
    std::string author = first_meta(c, kAuthorKeys);
    if (looks_like_url(author)) author.clear();
    m.author = first_of({ld.author, author});
    m.published = first_of({ld.published, first_meta(c, kPublishedKeys)});
    m.summary = first_of({first_meta(c, kSummaryKeys), ld.summary});
    m.language = first_of({c.html_lang, ld.language, first_meta(c, kLanguageKeys)});
    m.url = first_of({c.canonical, first_meta(c, kUrlKeys)});
    return m;
}

}  // namespace kwo_html::extract
