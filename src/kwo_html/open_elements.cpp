#include "open_elements.hpp"

#include <array>
#include <initializer_list>
#include <string_view>

namespace kwo_html::depth {

namespace {

// What the tree builder does with each element, as far as the depth of the tree goes.
enum TagFlag : unsigned {
    kVoid = 1u << 0,           // never holds children
    kClosesP = 1u << 1,        // its start tag closes an open paragraph
    kSpecial = 1u << 2,        // the builder's "special" category
    kScopeBoundary = 1u << 3,  // ends the search for an element "in scope"
    kFormatting = 1u << 4,     // kept on the list of active formatting elements
    kMarker = 1u << 5,         // starts a new run of that list
    kHeading = 1u << 6,
    kClosedInScope = 1u << 7,  // its end tag closes it when it is in scope
    kTableSection = 1u << 8,   // tbody, thead, tfoot
    kCell = 1u << 9,
    kBreaksOut = 1u << 10,     // its start tag ends svg or math content
    kModeSetting = 1u << 12,   // names the builder looks for when it resets its insertion mode
};

constexpr std::size_t kTagCount = static_cast<std::size_t>(GUMBO_TAG_LAST) + 1;
using FlagTable = std::array<unsigned, kTagCount>;
static_assert(GUMBO_TAG_UNKNOWN + 1 == GUMBO_TAG_LAST, "the table ends with the unknown tag");

void mark(FlagTable& table, unsigned flag, std::initializer_list<GumboTag> tags) {
    for (GumboTag t : tags) table[t] |= flag;
}

FlagTable build_flags() {
    FlagTable t{};
    mark(t, kVoid, {GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND,
                    GUMBO_TAG_BR, GUMBO_TAG_COL, GUMBO_TAG_EMBED, GUMBO_TAG_FRAME, GUMBO_TAG_HR,
                    GUMBO_TAG_IMAGE, GUMBO_TAG_IMG, GUMBO_TAG_INPUT, GUMBO_TAG_ISINDEX,
                    GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK, GUMBO_TAG_META, GUMBO_TAG_PARAM,
                    GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK, GUMBO_TAG_WBR});
    mark(t, kClosesP | kSpecial | kClosedInScope,
         {GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE,
          GUMBO_TAG_CENTER, GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL,
          GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER,
          GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_MAIN, GUMBO_TAG_MENU, GUMBO_TAG_NAV,
          GUMBO_TAG_OL, GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY, GUMBO_TAG_UL, GUMBO_TAG_PRE,
          GUMBO_TAG_LISTING});
    mark(t, kClosesP | kSpecial | kHeading,
         {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6});
    mark(t, kClosesP, {GUMBO_TAG_HR});
    mark(t, kClosesP | kSpecial, {GUMBO_TAG_P, GUMBO_TAG_FORM, GUMBO_TAG_LI, GUMBO_TAG_DD,
                                  GUMBO_TAG_DT, GUMBO_TAG_PLAINTEXT, GUMBO_TAG_XMP});
    mark(t, kSpecial | kScopeBoundary | kMarker | kClosedInScope,
         {GUMBO_TAG_APPLET, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT});
    mark(t, kSpecial | kScopeBoundary | kMarker, {GUMBO_TAG_CAPTION, GUMBO_TAG_TEMPLATE});
    mark(t, kSpecial | kScopeBoundary | kMarker | kCell, {GUMBO_TAG_TD, GUMBO_TAG_TH});
    mark(t, kSpecial | kScopeBoundary, {GUMBO_TAG_HTML, GUMBO_TAG_TABLE});
    mark(t, kSpecial | kTableSection, {GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT});
    mark(t, kSpecial, {GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND,
                       GUMBO_TAG_BODY, GUMBO_TAG_BR, GUMBO_TAG_BUTTON, GUMBO_TAG_COL,
                       GUMBO_TAG_COLGROUP, GUMBO_TAG_EMBED, GUMBO_TAG_FRAME, GUMBO_TAG_FRAMESET,
                       GUMBO_TAG_HEAD, GUMBO_TAG_HR, GUMBO_TAG_IFRAME, GUMBO_TAG_IMG,
                       GUMBO_TAG_INPUT, GUMBO_TAG_ISINDEX, GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK,
                       GUMBO_TAG_META, GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES, GUMBO_TAG_NOSCRIPT,
                       GUMBO_TAG_PARAM, GUMBO_TAG_SCRIPT, GUMBO_TAG_SELECT, GUMBO_TAG_SOURCE,
                       GUMBO_TAG_STYLE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TITLE, GUMBO_TAG_TR,
                       GUMBO_TAG_TRACK, GUMBO_TAG_WBR});
    mark(t, kSpecial | kScopeBoundary,
         {GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT,
          GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC});
    mark(t, kSpecial | kScopeBoundary, {GUMBO_TAG_ANNOTATION_XML});
    mark(t, kModeSetting, {GUMBO_TAG_SELECT, GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_TR,
                           GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_CAPTION,
                           GUMBO_TAG_COLGROUP, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE, GUMBO_TAG_HEAD,
                           GUMBO_TAG_BODY, GUMBO_TAG_FRAMESET, GUMBO_TAG_HTML});
    mark(t, kFormatting, {GUMBO_TAG_A, GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_CODE, GUMBO_TAG_EM,
                          GUMBO_TAG_FONT, GUMBO_TAG_I, GUMBO_TAG_NOBR, GUMBO_TAG_S,
                          GUMBO_TAG_SMALL, GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG, GUMBO_TAG_TT,
                          GUMBO_TAG_U});
    mark(t, kBreaksOut,
         {GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY, GUMBO_TAG_BR,
          GUMBO_TAG_CENTER, GUMBO_TAG_CODE, GUMBO_TAG_DD, GUMBO_TAG_DIV, GUMBO_TAG_DL,
          GUMBO_TAG_DT, GUMBO_TAG_EM, GUMBO_TAG_EMBED, GUMBO_TAG_FONT, GUMBO_TAG_H1,
          GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6, GUMBO_TAG_HEAD,
          GUMBO_TAG_HR, GUMBO_TAG_I, GUMBO_TAG_IMG, GUMBO_TAG_LI, GUMBO_TAG_LISTING,
          GUMBO_TAG_MENU, GUMBO_TAG_META, GUMBO_TAG_NOBR, GUMBO_TAG_OL, GUMBO_TAG_P,
          GUMBO_TAG_PRE, GUMBO_TAG_RUBY, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_SPAN,
          GUMBO_TAG_STRONG, GUMBO_TAG_STRIKE, GUMBO_TAG_SUB, GUMBO_TAG_SUP, GUMBO_TAG_TABLE,
          GUMBO_TAG_TT, GUMBO_TAG_U, GUMBO_TAG_UL, GUMBO_TAG_VAR});
    return t;
}

unsigned flags(GumboTag tag) {
    static const FlagTable table = build_flags();
    return table[static_cast<std::size_t>(tag)];
}

enum class Scope { Default, ListItem, Button, Table, Select };

// Whether an open element other than the one sought ends the search in `scope`.
bool stops(GumboTag tag, Scope scope) {
    switch (scope) {
        case Scope::Default: return flags(tag) & kScopeBoundary;
        case Scope::ListItem:
            return (flags(tag) & kScopeBoundary) || tag == GUMBO_TAG_OL || tag == GUMBO_TAG_UL;
        case Scope::Button: return (flags(tag) & kScopeBoundary) || tag == GUMBO_TAG_BUTTON;
        case Scope::Table:
            return tag == GUMBO_TAG_HTML || tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_TEMPLATE;
        case Scope::Select: return tag != GUMBO_TAG_OPTION && tag != GUMBO_TAG_OPTGROUP;
    }
    return true;
}

constexpr std::size_t npos = static_cast<std::size_t>(-1);

TagToken implied(GumboTag tag) {
    TagToken token;
    token.tag = tag;
    token.name = gumbo_normalized_tagname(tag);
    return token;
}

}  // namespace

// No search goes past a frameset: inside one the builder ignores all but frames, so the
// model would otherwise close what the builder never sees closed.
template <class Match, class Stops>
std::size_t OpenElements::find(Match&& match, Stops&& stop) const {
    for (std::size_t i = stack_.size(); i-- > 0;) {
        if (match(stack_[i])) return i;
        if (stop(stack_[i]) || stack_[i].tag == GUMBO_TAG_FRAMESET) return npos;
    }
    return npos;
}

std::size_t OpenElements::in_scope(GumboTag tag, unsigned scope) const {
    if (open_count_[tag] == 0) return npos;
    Scope s = static_cast<Scope>(scope);
    return find([&](const Entry& e) { return e.tag == tag; },
                [&](const Entry& e) { return stops(e.tag, s); });
}

std::size_t OpenElements::in_scope_any(unsigned tags_flag, unsigned scope) const {
    Scope s = static_cast<Scope>(scope);
    return find([&](const Entry& e) { return (flags(e.tag) & tags_flag) != 0; },
                [&](const Entry& e) { return stops(e.tag, s); });
}

void OpenElements::pop() {
    if (flags(stack_.back().tag) & kMarker && frames_.size() > 1) frames_.pop_back();
    --open_count_[stack_.back().tag];
    stack_.pop_back();
    ++popped_;
}

void OpenElements::pop_to(std::size_t index) {
    if (index == npos) return;
    while (stack_.size() > index) pop();
}

// Whether the builder reads inside a select: nothing but options and groups stand above
// an open select. (Elements it ignores there, which the model keeps, hide the select: the
// model then keeps more open, never less.)
bool OpenElements::in_select() const {
    return open_count_[GUMBO_TAG_SELECT] > 0 &&
           in_scope(GUMBO_TAG_SELECT, static_cast<unsigned>(Scope::Select)) != npos;
}

// Whether the builder reads in a table rather than in one of its cells or its caption:
// a table is open and no cell or caption was opened inside it.
bool OpenElements::in_table_body() const {
    if (open_count_[GUMBO_TAG_TABLE] == 0) return false;
    std::size_t near = find(
        [](const Entry& e) {
            return e.tag == GUMBO_TAG_TABLE || (flags(e.tag) & kCell) || e.tag == GUMBO_TAG_CAPTION;
        },
        [](const Entry& e) { return e.tag == GUMBO_TAG_TEMPLATE || e.tag == GUMBO_TAG_HTML; });
    return near != npos && stack_[near].tag == GUMBO_TAG_TABLE;
}

bool OpenElements::is_open(const Formatting& f) const {
    return f.at < stack_.size() && stack_[f.at].formatting_id == f.id;
}

// Children of svg's foreignObject, desc and title, and of math's mi, mo, mn, ms and mtext,
// are HTML again (an annotation-xml is taken as math content throughout).
bool OpenElements::is_integration_point(const Entry& e) {
    if (e.ns == Ns::Svg)
        return e.tag == GUMBO_TAG_FOREIGNOBJECT || e.tag == GUMBO_TAG_DESC || e.tag == GUMBO_TAG_TITLE;
    if (e.ns == Ns::Math)
        return e.tag == GUMBO_TAG_MI || e.tag == GUMBO_TAG_MO || e.tag == GUMBO_TAG_MN ||
               e.tag == GUMBO_TAG_MS || e.tag == GUMBO_TAG_MTEXT;
    return false;
}

bool OpenElements::in_foreign_content() const {
    return !stack_.empty() && stack_.back().ns != Ns::Html && !is_integration_point(stack_.back());
}

bool OpenElements::push(const TagToken& token, Ns ns, std::uint32_t formatting_id) {
    // A tag that closed something is always kept: leaving it out would leave open what
    // the model has closed.
    if (stack_.size() >= max_depth_ && popped_ == 0) return false;
    stack_.push_back(Entry{token.tag, token.name, ns, formatting_id});
    ++open_count_[token.tag];
    if (flags(token.tag) & kMarker) frames_.emplace_back();
    return true;
}

// Formatting elements closed by other elements are opened again, inside the current
// element, before text and before most start tags; the builder does this whatever the
// depth, so these openings are never held back.
void OpenElements::reconstruct_formatting() {
    std::vector<Formatting>& list = frames_.back().list;
    std::size_t first = list.size();
    while (first > 0 && !is_open(list[first - 1])) --first;
    for (std::size_t i = first; i < list.size(); ++i) {
        list[i].id = next_formatting_id_++;
        list[i].at = stack_.size();
        stack_.push_back(Entry{list[i].tag, gumbo_normalized_tagname(list[i].tag), Ns::Html, list[i].id});
        ++open_count_[list[i].tag];
    }
}

namespace {

// Block-level start tags do not reopen closed formatting elements; the rest do.
bool reopens_formatting_before(GumboTag tag) {
    if (flags(tag) & (kClosesP | kCell | kTableSection)) return false;
    switch (tag) {
        case GUMBO_TAG_HTML: case GUMBO_TAG_HEAD: case GUMBO_TAG_BODY: case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_HR: case GUMBO_TAG_TABLE: case GUMBO_TAG_CAPTION: case GUMBO_TAG_COLGROUP:
        case GUMBO_TAG_TR:
            return false;
        default: return true;
    }
}

}  // namespace

OpenElements::Start OpenElements::start(const TagToken& token) {
    // Inside a frameset the builder ignores such tags, so their content stays markup.
    ignored_ = open_count_[GUMBO_TAG_FRAMESET] > 0 && token.tag != GUMBO_TAG_NOFRAMES;
    if (token.text_before && !in_foreign_content()) reconstruct_formatting();
    if (reopens_formatting_before(token.tag) && !in_foreign_content()) reconstruct_formatting();
    popped_ = 0;
    leave_out_only_ = false;
    if (start_tag(token)) return {};
    // Nothing was closed or opened for the tag: it can be left out, or, once the current
    // element is closed, opened beside it.
    // Closing the current element is safe only where the model is known to agree with the
    // builder about which element that is; elsewhere the tag is left out.
    if (leave_out_only_ || uncertain_ || stack_.empty() || stack_.back().formatting_id != 0)
        return {Start::LeaveOut, {}};
    std::string_view closed = stack_.back().name;
    pop();
    start_tag(token);
    return {Start::CloseCurrentFirst, closed};
}

bool OpenElements::start_tag(const TagToken& token) {
    if (in_foreign_content() && !(flags(token.tag) & kBreaksOut)) {
        if (flags(token.tag) & kModeSetting) {
            // When the builder resets its insertion mode it takes an svg or math element
            // named select, td or th for the HTML one, and inside a table it then fails an
            // assertion: the process aborts. No such element exists in svg or math, so the
            // tag is left out (its content stays).
            leave_out_only_ = true;
            return false;
        }
        return token.self_closing || push(token, stack_.back().ns);
    }
    while (in_foreign_content()) pop();  // a breakout tag ends svg or math content
    if (in_select()) {
        switch (token.tag) {
            case GUMBO_TAG_OPTION: case GUMBO_TAG_OPTGROUP: case GUMBO_TAG_SELECT:
            case GUMBO_TAG_SCRIPT: case GUMBO_TAG_TEMPLATE:
                break;
            case GUMBO_TAG_INPUT: case GUMBO_TAG_KEYGEN: case GUMBO_TAG_TEXTAREA:
                pop_to(in_scope(GUMBO_TAG_SELECT, static_cast<unsigned>(Scope::Select)));
                break;
            case GUMBO_TAG_CAPTION: case GUMBO_TAG_TABLE: case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT:
            case GUMBO_TAG_THEAD: case GUMBO_TAG_TR: case GUMBO_TAG_TD: case GUMBO_TAG_TH:
                // A select in a table closes before a table part.
                if (open_count_[GUMBO_TAG_TABLE] == 0) {
                    ignored_ = true;
                    return true;
                }
                pop_to(in_scope(GUMBO_TAG_SELECT, static_cast<unsigned>(Scope::Select)));
                break;
            default:
                ignored_ = true;  // the builder drops every other tag inside a select
                return true;
        }
    }
    return start_html(token);
}

bool OpenElements::start_html(const TagToken& token) {
    const GumboTag tag = token.tag;
    const unsigned f = flags(tag);
    switch (tag) {
        case GUMBO_TAG_HTML: case GUMBO_TAG_HEAD: case GUMBO_TAG_BODY: return true;
        case GUMBO_TAG_SVG: case GUMBO_TAG_MATH:
            uncertain_ = true;
            return token.self_closing ||
                   push(token, tag == GUMBO_TAG_SVG ? Ns::Svg : Ns::Math);
        case GUMBO_TAG_SELECT:
            uncertain_ = true;
            if (in_select()) {  // a select in a select closes it
                pop_to(in_scope(GUMBO_TAG_SELECT, static_cast<unsigned>(Scope::Select)));
                return true;
            }
            break;
        case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_FRAMESET: case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_RB: case GUMBO_TAG_RTC: case GUMBO_TAG_RP: case GUMBO_TAG_RT:
        case GUMBO_TAG_ISINDEX: case GUMBO_TAG_MENUITEM:
            // Rules the model follows only roughly: content ignored inside a select, the
            // insertion modes of templates, implied ends of ruby parts, ...
            uncertain_ = true;
            break;
        case GUMBO_TAG_FORM:
            if (open_count_[GUMBO_TAG_FORM] > 0) uncertain_ = true;  // a form in a form is ignored
            if (in_table_body()) return true;  // in a table (not a cell) a form closes at once
            break;
        case GUMBO_TAG_TABLE: case GUMBO_TAG_CAPTION: case GUMBO_TAG_COLGROUP: case GUMBO_TAG_TR:
            return start_table_part(token);
        default: break;
    }
    if (f & (kCell | kTableSection)) return start_table_part(token);
    if (f & kClosesP) pop_to(in_scope(GUMBO_TAG_P, static_cast<unsigned>(Scope::Button)));
    if (tag == GUMBO_TAG_XMP) reconstruct_formatting();
    if (is_raw_text(tag) || (f & kVoid)) return true;
    if ((f & kHeading) && (flags(top()) & kHeading)) pop();
    const bool items_open = open_count_[GUMBO_TAG_LI] + open_count_[GUMBO_TAG_DD] + open_count_[GUMBO_TAG_DT] > 0;
    if (items_open && (tag == GUMBO_TAG_LI || tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT)) {
        // The previous item closes, unless a block other than address, div or p stands
        // in between.
        pop_to(find(
            [&](const Entry& e) {
                return tag == GUMBO_TAG_LI ? e.tag == GUMBO_TAG_LI
                                           : e.tag == GUMBO_TAG_DD || e.tag == GUMBO_TAG_DT;
            },
            [](const Entry& e) {
                return (flags(e.tag) & kSpecial) && e.tag != GUMBO_TAG_ADDRESS &&
                       e.tag != GUMBO_TAG_DIV && e.tag != GUMBO_TAG_P;
            }));
    }
    if (tag == GUMBO_TAG_BUTTON) pop_to(in_scope(GUMBO_TAG_BUTTON, static_cast<unsigned>(Scope::Default)));
    if ((tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) && top() == GUMBO_TAG_OPTION) pop();
    // Directly in a select, a group closes a group.
    if (tag == GUMBO_TAG_OPTGROUP && top() == GUMBO_TAG_OPTGROUP && in_select()) pop();
    if (tag == GUMBO_TAG_MENUITEM && top() == GUMBO_TAG_MENUITEM) pop();
    if (f & kFormatting) return start_formatting(token);
    // Formatting elements closed just now are reopened inside before the new element.
    if (popped_ > 0 && !(f & kClosesP)) reconstruct_formatting();
    return push(token, Ns::Html);
}

// Table parts open implied parents (a row, a body) and close open cells, rows and
// sections; outside a table the builder ignores them.
bool OpenElements::start_table_part(const TagToken& token) {
    const GumboTag tag = token.tag;
    uncertain_ = true;  // foster parenting and the table insertion modes
    const auto table_scope = [](const Entry& e) { return stops(e.tag, Scope::Table) && e.tag != GUMBO_TAG_TABLE; };
    std::size_t table = open_count_[GUMBO_TAG_TABLE] == 0
                            ? npos
                            : find([](const Entry& e) { return e.tag == GUMBO_TAG_TABLE; }, table_scope);
    if (tag == GUMBO_TAG_TABLE) {
        if (table != npos) {
            // A table straight inside a table (not in a cell or caption) closes the first.
            std::size_t near = find(
                [](const Entry& e) {
                    return e.tag == GUMBO_TAG_TABLE || (flags(e.tag) & kCell) || e.tag == GUMBO_TAG_CAPTION;
                },
                table_scope);
            if (near != npos && stack_[near].tag == GUMBO_TAG_TABLE) pop_to(near);
        }
        return push(token, Ns::Html);
    }
    if (table == npos) return true;
    if (tag == GUMBO_TAG_CAPTION || tag == GUMBO_TAG_COLGROUP || (flags(tag) & kTableSection)) {
        pop_to(table + 1);
        return push(token, Ns::Html);
    }
    leave_out_only_ = true;  // it may need implied parents
    pop_to(find([](const Entry& e) { return (flags(e.tag) & kCell) != 0; },
                [](const Entry& e) { return stops(e.tag, Scope::Table); }));
    const bool cell = flags(tag) & kCell;
    while (top() != GUMBO_TAG_TABLE && !(flags(top()) & kTableSection) &&
           !(cell && top() == GUMBO_TAG_TR) && top() != GUMBO_TAG_TEMPLATE && top() != GUMBO_TAG_HTML &&
           top() != GUMBO_TAG_FRAMESET)
        pop();
    if (top() == GUMBO_TAG_TABLE && !push(implied(GUMBO_TAG_TBODY), Ns::Html)) return false;
    if (cell && (flags(top()) & kTableSection) && !push(implied(GUMBO_TAG_TR), Ns::Html)) return false;
    return push(token, Ns::Html);
}

// Formatting elements also enter the list of active formatting elements, where a fourth
// equal entry pushes out the earliest; a run may hold at most max_formatting_ entries.
bool OpenElements::start_formatting(const TagToken& token) {
    bool closed_first = false;
    if (token.tag == GUMBO_TAG_A) {
        // An open link is closed first.
        for (const Formatting& f : frames_.back().list) closed_first |= f.tag == GUMBO_TAG_A;
    }
    if (token.tag == GUMBO_TAG_NOBR && in_scope(GUMBO_TAG_NOBR, static_cast<unsigned>(Scope::Default)) != npos)
        closed_first = true;
    if (closed_first) {
        end_formatting(token);
        // What that closed is reopened before the new element.
        reconstruct_formatting();
    }
    Frame& frame = frames_.back();
    const std::uint64_t key = static_cast<std::uint64_t>(token.tag) * 1099511628211ull + attributes_key(token);
    std::size_t same = 0, earliest = npos;
    for (std::size_t i = 0; i < frame.list.size(); ++i) {
        if (frame.list[i].key != key) continue;
        if (same++ == 0) earliest = i;
    }
    if (same < 3 && frame.list.size() >= max_formatting_ && popped_ == 0) {
        leave_out_only_ = true;
        return false;
    }
    std::uint32_t id = next_formatting_id_++;
    std::size_t at = stack_.size();
    if (!push(token, Ns::Html, id)) return false;
    Frame& current = frames_.back();
    if (same >= 3) current.list.erase(current.list.begin() + static_cast<std::ptrdiff_t>(earliest));
    current.list.push_back(Formatting{id, token.tag, key, at});
    return true;
}

void OpenElements::end(const TagToken& token) {
    if (token.text_before && !in_foreign_content()) reconstruct_formatting();
    popped_ = 0;
    if (in_foreign_content()) {
        for (std::size_t i = stack_.size(); i-- > 0 && stack_[i].ns != Ns::Html;) {
            if (stack_[i].tag == token.tag) {
                pop_to(i);
                return;
            }
        }
    }
    end_html(token);
}

void OpenElements::end_html(const TagToken& token) {
    const GumboTag tag = token.tag;
    const unsigned f = flags(tag);
    // In a select the builder ignores every end tag but those of options, groups and the
    // select itself.
    if (tag != GUMBO_TAG_OPTION && tag != GUMBO_TAG_OPTGROUP && tag != GUMBO_TAG_SELECT && in_select())
        return;
    const auto scope = [](Scope s) { return static_cast<unsigned>(s); };
    switch (tag) {
        case GUMBO_TAG_HTML: case GUMBO_TAG_BODY: case GUMBO_TAG_HEAD: case GUMBO_TAG_BR: return;
        case GUMBO_TAG_P: pop_to(in_scope(tag, scope(Scope::Button))); return;
        case GUMBO_TAG_LI: pop_to(in_scope(tag, scope(Scope::ListItem))); return;
        case GUMBO_TAG_DD: case GUMBO_TAG_DT: case GUMBO_TAG_BUTTON:
            pop_to(in_scope(tag, scope(Scope::Default)));
            return;
        case GUMBO_TAG_TABLE: case GUMBO_TAG_TBODY: case GUMBO_TAG_THEAD: case GUMBO_TAG_TFOOT:
        case GUMBO_TAG_TR: case GUMBO_TAG_TD: case GUMBO_TAG_TH: case GUMBO_TAG_CAPTION:
            pop_to(in_scope(tag, scope(Scope::Table)));
            return;
        case GUMBO_TAG_SELECT: pop_to(in_scope(tag, scope(Scope::Select))); return;
        case GUMBO_TAG_TEMPLATE:
            // A template closes wherever it stands, tables and all.
            if (open_count_[tag] > 0)
                pop_to(find([](const Entry& e) { return e.tag == GUMBO_TAG_TEMPLATE; },
                            [](const Entry&) { return false; }));
            return;
        case GUMBO_TAG_FORM:
            // The builder takes the form out of the middle of the stack.
            if (top() == tag) pop();
            else if (open_count_[tag] > 0) uncertain_ = true;
            return;
        case GUMBO_TAG_COLGROUP: case GUMBO_TAG_OPTION:
        case GUMBO_TAG_OPTGROUP: case GUMBO_TAG_MENUITEM: case GUMBO_TAG_FRAMESET:
            if (top() == tag) pop();
            return;
        default: break;
    }
    if (f & kHeading) pop_to(in_scope_any(kHeading, scope(Scope::Default)));
    else if (f & kFormatting) end_formatting(token);
    else if (f & kClosedInScope) pop_to(in_scope(tag, scope(Scope::Default)));
    else end_other(token);
}

// The end tag of a formatting element. When a block was opened inside it, the builder
// moves nodes around but the depth does not grow, and the model leaves the stack as it
// is.
void OpenElements::end_formatting(const TagToken& token) {
    std::vector<Formatting>& list = frames_.back().list;
    std::size_t entry = npos;
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i].tag == token.tag) {
            entry = i;
            break;
        }
    }
    if (entry == npos) {
        end_other(token);
        return;
    }
    const Formatting found = list[entry];
    if (!is_open(found)) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(entry));
        return;
    }
    for (std::size_t i = stack_.size(); i-- > found.at + 1;) {
        if (flags(stack_[i].tag) & (kSpecial | kScopeBoundary)) {
            uncertain_ = true;  // the builder moves elements around the block
            return;
        }
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(entry));
    pop_to(found.at);
}

// Any other end tag closes the nearest open element of its tag, unless a special
// element stands in between.
void OpenElements::end_other(const TagToken& token) {
    pop_to(find([&](const Entry& e) { return e.tag == token.tag; },
                [](const Entry& e) { return (flags(e.tag) & kSpecial) != 0; }));
}

}  // namespace kwo_html::depth
