// Tag roles, class and id hints, the hidden-element test and image addresses of
// the extractor.
#include "extract_hints.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "../kwo_core/unicode.hpp"

namespace kwo_html::extract {

namespace {

// One slot exists for every gumbo tag value from 0 through GUMBO_TAG_LAST, so every tag enum value
// indexes the lookup array.
constexpr std::size_t kTagCount = static_cast<std::size_t>(GUMBO_TAG_LAST) + 1;

// One row of the tag table: the role a tag plays and the score a candidate with that tag starts
// from.
struct TagEntry {
    dom::Tag tag;
    TagRole role;
    int base_score;
};

// Tags not listed here play TagRole::Other with a base score of 0.
constexpr TagEntry kTagTable[] = {
    // Phrasing content.
    {GUMBO_TAG_A, TagRole::Phrasing, 0},      {GUMBO_TAG_ABBR, TagRole::Phrasing, 0},
    {GUMBO_TAG_B, TagRole::Phrasing, 0},      {GUMBO_TAG_BDI, TagRole::Phrasing, 0},
    {GUMBO_TAG_BDO, TagRole::Phrasing, 0},    {GUMBO_TAG_BR, TagRole::Phrasing, 0},
    {GUMBO_TAG_CITE, TagRole::Phrasing, 0},   {GUMBO_TAG_CODE, TagRole::Phrasing, 0},
    {GUMBO_TAG_DATA, TagRole::Phrasing, 0},   {GUMBO_TAG_DFN, TagRole::Phrasing, 0},
    {GUMBO_TAG_EM, TagRole::Phrasing, 0},     {GUMBO_TAG_I, TagRole::Phrasing, 0},
    {GUMBO_TAG_IMG, TagRole::Phrasing, 0},    {GUMBO_TAG_KBD, TagRole::Phrasing, 0},
    {GUMBO_TAG_MARK, TagRole::Phrasing, 0},   {GUMBO_TAG_Q, TagRole::Phrasing, 0},
    {GUMBO_TAG_RUBY, TagRole::Phrasing, 0},   {GUMBO_TAG_RT, TagRole::Phrasing, 0},
    {GUMBO_TAG_RP, TagRole::Phrasing, 0},     {GUMBO_TAG_S, TagRole::Phrasing, 0},
    {GUMBO_TAG_SAMP, TagRole::Phrasing, 0},   {GUMBO_TAG_SMALL, TagRole::Phrasing, 0},
    {GUMBO_TAG_SPAN, TagRole::Phrasing, 0},   {GUMBO_TAG_STRONG, TagRole::Phrasing, 0},
    {GUMBO_TAG_SUB, TagRole::Phrasing, 0},    {GUMBO_TAG_SUP, TagRole::Phrasing, 0},
    {GUMBO_TAG_TIME, TagRole::Phrasing, 0},   {GUMBO_TAG_U, TagRole::Phrasing, 0},
    {GUMBO_TAG_VAR, TagRole::Phrasing, 0},    {GUMBO_TAG_WBR, TagRole::Phrasing, 0},
    {GUMBO_TAG_INS, TagRole::Phrasing, 0},    {GUMBO_TAG_DEL, TagRole::Phrasing, 0},
    {GUMBO_TAG_FONT, TagRole::Phrasing, 0},   {GUMBO_TAG_BIG, TagRole::Phrasing, 0},
    {GUMBO_TAG_TT, TagRole::Phrasing, 0},     {GUMBO_TAG_STRIKE, TagRole::Phrasing, 0},
    {GUMBO_TAG_NOBR, TagRole::Phrasing, 0},   {GUMBO_TAG_ACRONYM, TagRole::Phrasing, 0},
    {GUMBO_TAG_LABEL, TagRole::Phrasing, 0},  {GUMBO_TAG_IMAGE, TagRole::Phrasing, 0},
    // Containers.
    {GUMBO_TAG_BODY, TagRole::Container, 0},  {GUMBO_TAG_DIV, TagRole::Container, 5},
    {GUMBO_TAG_ARTICLE, TagRole::Container, 0}, {GUMBO_TAG_SECTION, TagRole::Container, 0},
    {GUMBO_TAG_MAIN, TagRole::Container, 0},  {GUMBO_TAG_CENTER, TagRole::Container, 0},
    {GUMBO_TAG_HEADER, TagRole::Container, 0}, {GUMBO_TAG_FOOTER, TagRole::Container, 0},
    {GUMBO_TAG_ASIDE, TagRole::Container, 0}, {GUMBO_TAG_HGROUP, TagRole::Container, 0},
    {GUMBO_TAG_DETAILS, TagRole::Container, 0}, {GUMBO_TAG_ADDRESS, TagRole::Container, -3},
    // Blocks kept as they are.
    {GUMBO_TAG_UL, TagRole::Block, -3},       {GUMBO_TAG_OL, TagRole::Block, -3},
    {GUMBO_TAG_DL, TagRole::Block, -3},       {GUMBO_TAG_DD, TagRole::Block, -3},
    {GUMBO_TAG_DT, TagRole::Block, -3},       {GUMBO_TAG_LI, TagRole::Block, -3},
    {GUMBO_TAG_TABLE, TagRole::Block, 0},     {GUMBO_TAG_TBODY, TagRole::Block, 0},
    {GUMBO_TAG_THEAD, TagRole::Block, 0},     {GUMBO_TAG_TFOOT, TagRole::Block, 0},
    {GUMBO_TAG_TR, TagRole::Block, 0},        {GUMBO_TAG_TH, TagRole::Block, -5},
    {GUMBO_TAG_CAPTION, TagRole::Block, 0},   {GUMBO_TAG_BLOCKQUOTE, TagRole::Block, 3},
    {GUMBO_TAG_FIGURE, TagRole::Block, 0},    {GUMBO_TAG_FIGCAPTION, TagRole::Block, 0},
    {GUMBO_TAG_HR, TagRole::Block, 0},        {GUMBO_TAG_VIDEO, TagRole::Block, 0},
    {GUMBO_TAG_AUDIO, TagRole::Block, 0},     {GUMBO_TAG_SOURCE, TagRole::Block, 0},
    {GUMBO_TAG_SUMMARY, TagRole::Block, 0},
    // Paragraph-like blocks.
    {GUMBO_TAG_P, TagRole::Paragraph, 0},     {GUMBO_TAG_PRE, TagRole::Paragraph, 3},
    {GUMBO_TAG_TD, TagRole::Paragraph, 3},
    // Headings.
    {GUMBO_TAG_H1, TagRole::Heading, -5},     {GUMBO_TAG_H2, TagRole::Heading, -5},
    {GUMBO_TAG_H3, TagRole::Heading, -5},     {GUMBO_TAG_H4, TagRole::Heading, -5},
    {GUMBO_TAG_H5, TagRole::Heading, -5},     {GUMBO_TAG_H6, TagRole::Heading, -5},
    // Never content.
    {GUMBO_TAG_HEAD, TagRole::Dropped, 0},    {GUMBO_TAG_SCRIPT, TagRole::Dropped, 0},
    {GUMBO_TAG_STYLE, TagRole::Dropped, 0},   {GUMBO_TAG_NOSCRIPT, TagRole::Dropped, 0},
    {GUMBO_TAG_TEMPLATE, TagRole::Dropped, 0}, {GUMBO_TAG_TITLE, TagRole::Dropped, 0},
    {GUMBO_TAG_LINK, TagRole::Dropped, 0},    {GUMBO_TAG_META, TagRole::Dropped, 0},
    {GUMBO_TAG_BASE, TagRole::Dropped, 0},    {GUMBO_TAG_FORM, TagRole::Dropped, -3},
    {GUMBO_TAG_FIELDSET, TagRole::Dropped, 0}, {GUMBO_TAG_INPUT, TagRole::Dropped, 0},
    {GUMBO_TAG_BUTTON, TagRole::Dropped, 0},  {GUMBO_TAG_SELECT, TagRole::Dropped, 0},
    {GUMBO_TAG_TEXTAREA, TagRole::Dropped, 0}, {GUMBO_TAG_OPTION, TagRole::Dropped, 0},
    {GUMBO_TAG_OPTGROUP, TagRole::Dropped, 0}, {GUMBO_TAG_DATALIST, TagRole::Dropped, 0},
    {GUMBO_TAG_OUTPUT, TagRole::Dropped, 0},  {GUMBO_TAG_KEYGEN, TagRole::Dropped, 0},
    {GUMBO_TAG_PROGRESS, TagRole::Dropped, 0}, {GUMBO_TAG_METER, TagRole::Dropped, 0},
    {GUMBO_TAG_IFRAME, TagRole::Dropped, 0},  {GUMBO_TAG_FRAME, TagRole::Dropped, 0},
    {GUMBO_TAG_FRAMESET, TagRole::Dropped, 0}, {GUMBO_TAG_NOFRAMES, TagRole::Dropped, 0},
    {GUMBO_TAG_EMBED, TagRole::Dropped, 0},   {GUMBO_TAG_OBJECT, TagRole::Dropped, 0},
    {GUMBO_TAG_APPLET, TagRole::Dropped, 0},  {GUMBO_TAG_PARAM, TagRole::Dropped, 0},
    {GUMBO_TAG_CANVAS, TagRole::Dropped, 0},  {GUMBO_TAG_SVG, TagRole::Dropped, 0},
    {GUMBO_TAG_MAP, TagRole::Dropped, 0},     {GUMBO_TAG_AREA, TagRole::Dropped, 0},
    {GUMBO_TAG_TRACK, TagRole::Dropped, 0},
    // Page chrome.
    {GUMBO_TAG_NAV, TagRole::Chrome, 0},      {GUMBO_TAG_MENU, TagRole::Chrome, 0},
    {GUMBO_TAG_MENUITEM, TagRole::Chrome, 0},
};

// The defaults are what every tag missing from the table reads: TagRole::Other with score 0.
struct TagInfo {
    TagRole role = TagRole::Other;
    int base_score = 0;
};

// Fills the lookup array at compile time by writing each row into the slot its tag indexes. Slots
// no row names keep the TagInfo defaults.
constexpr std::array<TagInfo, kTagCount> build_tag_infos() {
    std::array<TagInfo, kTagCount> infos{};
    for (const TagEntry& e : kTagTable) infos[static_cast<std::size_t>(e.tag)] = {e.role, e.base_score};
    return infos;
}

// Built at compile time, so tag_role and tag_base_score are single array reads.
constexpr std::array<TagInfo, kTagCount> kTagInfos = build_tag_infos();

// A quadratic compile-time scan for a tag named twice. In build_tag_infos a later duplicate row
// would quietly overwrite the earlier one, so the static_assert below rejects any duplicate at
// build time instead.
constexpr bool each_tag_listed_once() {
    for (std::size_t i = 0; i < std::size(kTagTable); ++i)
        for (std::size_t k = i + 1; k < std::size(kTagTable); ++k)
            if (kTagTable[i].tag == kTagTable[k].tag) return false;
    return true;
}
static_assert(each_tag_listed_once(), "a tag has two rows in the extractor's tag table");
// Spot checks that the array is indexed by tag and that unlisted tags fall back to Other.
static_assert(kTagInfos[GUMBO_TAG_P].role == TagRole::Paragraph);
static_assert(kTagInfos[GUMBO_TAG_UNKNOWN].role == TagRole::Other);

// Name fragments, matched anywhere in the lower-cased class and id text.
constexpr std::string_view kUnlikelyNames[] = {
    "-ad-", "ai2html", "banner", "breadcrumbs", "combx", "comment", "community", "cover-wrap",
    "disqus", "extra", "footer", "gdpr", "header", "legends", "menu", "related", "remark",
    "replies", "rss", "shoutbox", "sidebar", "skyscraper", "social", "sponsor", "supplemental",
    "ad-break", "agegate", "pagination", "pager", "popup", "yom-remote", "cookie", "consent",
    "newsletter", "subscribe", "promo"};
// A single match here cancels an unlikely verdict. The names match as substrings, so "and" also
// matches inside words such as "brand" or "standard".
constexpr std::string_view kMaybeContentNames[] = {"and", "article", "body", "column", "content",
                                                   "main", "mathjax", "shadow"};
// Any number of matches here costs a single -25. A whole class name "hid" counts as well, through
// has_hid_name.
constexpr std::string_view kNegativeNames[] = {
    "-ad-", "hidden", "banner", "combx", "comment", "com-", "contact", "footer", "gdpr",
    "masthead", "media", "meta", "outbrain", "promo", "related", "scroll", "share", "shoutbox",
    "sidebar", "skyscraper", "sponsor", "shopping", "tags", "widget", "cookie", "newsletter"};
// Any number of matches gives a single +25, and it can offset a negative match. Class
// "comment-body" scores -25+25=0. "pagination" is both unlikely and positive.
constexpr std::string_view kPositiveNames[] = {"article", "body", "content", "entry", "hentry",
                                               "h-entry", "main", "page", "pagination", "post",
                                               "text", "blog", "story"};
// A match marks the element as a widget; extract_clean drops a widget only while its subtree holds
// under 500 characters.
constexpr std::string_view kWidgetNames[] = {"share", "sharing", "social", "cookie", "consent",
                                             "newsletter", "subscribe", "gdpr"};
// A match marks the element as a byline; extract_clean drops only the first short one.
constexpr std::string_view kBylineNames[] = {"byline", "author", "dateline", "writtenby",
                                             "p-author"};

// A plain substring search, stopped at the first hit. It is case-sensitive, so callers lower-case
// the text first.
template <std::size_t N>
bool contains_any(std::string_view text, const std::string_view (&names)[N]) {
    for (std::string_view name : names)
        if (text.find(name) != std::string_view::npos) return true;
    return false;
}

// "hid" as a whole class name marks hidden boxes too.
bool has_hid_name(std::string_view text) {
    // Finds "hid" bounded on both sides by a space or the text's ends. "nav hid" matches, while
    // "hidden" and "x-hid" do not.
    std::size_t at = 0;
    while ((at = text.find("hid", at)) != std::string_view::npos) {
        bool starts = at == 0 || text[at - 1] == ' ';
        bool ends = at + 3 == text.size() || text[at + 3] == ' ';
        if (starts && ends) return true;
        // The search resumes just past this occurrence, so overlapping text is still found and the
        // loop always ends.
        at += 3;
    }
    return false;
}

// Returns -25, 0 or +25 for one attribute's lower-cased names; name_hints adds the class and id
// results, so the sum ranges from -50 to +50.
int weight_of(std::string_view names) {
    if (names.empty()) return 0;
    int weight = 0;
    if (contains_any(names, kNegativeNames) || has_hid_name(names)) weight -= 25;
    if (contains_any(names, kPositiveNames)) weight += 25;
    return weight;
}

// Case-insensitive search for a CSS declaration such as "display:none",
// allowing white space around the colon.
bool style_declares(std::string_view style, std::string_view property, std::string_view value) {
    // Matching is done on a lower-cased copy, so property and value must be passed in lower case.
    // Only spaces are skipped around the colon, not tabs. "Display : None" matches "display" and
    // "none".
    std::string lower;
    append_ascii_lower(lower, style);
    std::size_t at = 0;
    while ((at = lower.find(property, at)) != std::string::npos) {
        std::size_t i = at + property.size();
        while (i < lower.size() && lower[i] == ' ') ++i;
        if (i < lower.size() && lower[i] == ':') {
            ++i;
            while (i < lower.size() && lower[i] == ' ') ++i;
            // The value is compared as a prefix of the text that follows, and compare clips at the
            // end of the string.
            if (lower.compare(i, value.size(), value) == 0) return true;
        }
        // The search moves on past this occurrence of the property, so a later declaration of it
        // is still checked.
        at += property.size();
    }
    return false;
}

// The first URL of a srcset list.
std::string_view first_srcset_url(std::string_view srcset) {
    // Takes the trimmed list up to its first space or comma. "a.jpg 1x, b.jpg 2x" gives "a.jpg"; a
    // list starting with a comma gives an empty result.
    std::string_view s = kwo_core::trim(srcset);
    std::size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != ',') ++end;
    return s.substr(0, end);
}

}  // namespace

// Lazy-loading pages keep the real address in a data attribute and a
// placeholder (or nothing) in src.
std::string_view image_source(const dom::Element& img) {
    // A non-empty src that is not a data: URI wins outright.
    std::string_view src = img.attr("src").value_or(std::string_view());
    if (!src.empty() && !src.starts_with("data:")) return src;
    // The lazy-loading attributes are tried in this order, and the first non-empty one is
    // returned.
    for (const char* name : {"data-src", "data-lazy-src", "data-original", "data-url",
                             "data-hi-res-src"}) {
        if (auto v = img.attr(name); v && !v->empty()) return *v;
    }
    // data-srcset is checked before srcset, and a list whose first URL is empty is passed over.
    for (const char* name : {"data-srcset", "srcset"}) {
        if (auto v = img.attr(name); v && !first_srcset_url(*v).empty()) return first_srcset_url(*v);
    }
    // With nothing better available, src is returned as it is, even when it is empty or a data:
    // URI; is_placeholder can then reject it.
    return src;
}

// No image at all, or a tiny inline placeholder a script was to replace.
bool is_placeholder(std::string_view src) {
    // Inline data: URIs of 256 bytes or more count as real images, while smaller ones count as
    // placeholders.
    constexpr std::size_t kPlaceholderBytes = 256;
    return src.empty() || (src.starts_with("data:") && src.size() < kPlaceholderBytes);
}


// Assumes tag lies between 0 and GUMBO_TAG_LAST, since it is used directly as an array index.
TagRole tag_role(dom::Tag tag) { return kTagInfos[static_cast<std::size_t>(tag)].role; }

int tag_base_score(dom::Tag tag) { return kTagInfos[static_cast<std::size_t>(tag)].base_score; }

// An element with neither class nor id gets the zero hints. With class "post" and id "comments",
// the weight is +25-25=0. The joined text "post comments" contains "comment" and none of the
// rescue names, so unlikely is true.
NameHints name_hints(const dom::Element& element) {
    NameHints hints;
    auto cls = element.attr("class");
    auto id = element.attr("id");
    if (!cls && !id) return hints;
    std::string lower_class, lower_id;
    if (cls) append_ascii_lower(lower_class, *cls);
    if (id) append_ascii_lower(lower_id, *id);
    hints.weight = weight_of(lower_class) + weight_of(lower_id);
    // The space between class and id keeps a fragment from matching across the join, so "foo" and
    // "ter" cannot form "footer".
    std::string both = lower_class + " " + lower_id;
    hints.unlikely = contains_any(both, kUnlikelyNames) && !contains_any(both, kMaybeContentNames);
    hints.widget = contains_any(both, kWidgetNames);
    hints.byline = contains_any(both, kBylineNames);
    return hints;
}

// The hidden attribute counts whatever its value, but aria-hidden counts only when it is exactly
// "true".
bool is_hidden(const dom::Element& element) {
    if (element.attr("hidden")) return true;
    if (auto aria = element.attr("aria-hidden"); aria && *aria == "true") return true;
    auto style = element.attr("style");
    return style && (style_declares(*style, "display", "none") ||
                     style_declares(*style, "visibility", "hidden"));
}

// The role attribute must equal one role exactly and case-sensitively, so a list such as
// "navigation main" does not match.
bool has_chrome_role(const dom::Element& element) {
    auto role = element.attr("role");
    if (!role) return false;
    constexpr std::string_view kRoles[] = {"menu", "menubar", "complementary", "navigation",
                                           "alert", "alertdialog", "dialog"};
    for (std::string_view r : kRoles)
        if (*role == r) return true;
    return false;
}

}  // namespace kwo_html::extract
