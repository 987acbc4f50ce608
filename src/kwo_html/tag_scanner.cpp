/*
 * Scans HTML bytes from left to right for start tags, end tags and, in foreign content, CDATA
 * sections, filling one TagToken for each call to next. next steps over comments, declarations,
 * processing instructions and bogus end tags through skip_markup_declaration, and hands real tags
 * to start_or_end_tag, which reads the name and lets scan_attributes walk to the closing ">".
 * After the caller reports a raw-text start tag through enter_raw_text, the next call first jumps
 * to that element's end tag, and plaintext ends the scan for good. attributes_key reruns
 * scan_attributes over a token's saved attribute bytes to sum hashes for each attribute.
 */
#include "tag_scanner.hpp"

#include <cstring>

namespace kwo_html::depth {

namespace {

// The 64-bit FNV-1a offset basis and prime: each byte is xored in, then the hash is multiplied.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Only ASCII letters are lowered; other bytes compare as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text side is lowered, so `word` must already be lower case; the result is false when
// fewer than word.size() bytes remain after `at`.
bool starts_with_nocase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[at + i]) != word[i]) return false;
    return true;
}

// Names are hashed in lower case, so "CLASS" and "class" give equal keys; hash_raw keeps the case
// of values.
std::uint64_t hash_lower(std::string_view text, std::uint64_t h = kFnvOffset) {
    for (char c : text) h = (h ^ static_cast<unsigned char>(lower(c))) * kFnvPrime;
    return h;
}

std::uint64_t hash_raw(std::string_view text, std::uint64_t h) {
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return h;
}

// The tag enum of a name; names longer than any known tag are unknown.
GumboTag tag_of(std::string_view name) {
    char buffer[16];
    if (name.size() > sizeof buffer) return GUMBO_TAG_UNKNOWN;
    for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = lower(name[i]);
    return gumbo_tagn_enum(buffer, static_cast<unsigned int>(name.size()));
}

// Reads attributes from `at` up to the closing ">"; returns the offset past it, or npos
// when the text ends inside the tag. With `key`, the attributes' hashes are summed into
// it (a sum: the order of attributes does not matter).
std::size_t scan_attributes(std::string_view html, std::size_t at, bool& self_closing,
                            std::uint64_t* key) {
    const std::size_t n = html.size();
    for (;;) {
        // A "/" right before ">" marks the tag self-closing, as in "<br/>", but not in "<br / >",
        // where a space follows the slash.
        while (at < n && (is_space(html[at]) || html[at] == '/')) {
            if (html[at] == '/' && at + 1 < n && html[at + 1] == '>') self_closing = true;
            ++at;
        }
        // Running out of bytes here means the tag has no ">", and the caller drops it.
        if (at >= n) return std::string_view::npos;
        if (html[at] == '>') return at + 1;
        std::size_t name_begin = at++;  // a first "=" belongs to the name
        while (at < n && !is_space(html[at]) && html[at] != '/' && html[at] != '>' && html[at] != '=') ++at;
        std::size_t name_end = at;
        std::size_t value_begin = 0, value_end = 0;
        bool has_value = false;
        while (at < n && is_space(html[at])) ++at;
        if (at < n && html[at] == '=') {
            ++at;
            while (at < n && is_space(html[at])) ++at;
            has_value = true;
            value_begin = at;
            // A quoted value runs to the matching quote, so a ">" inside quotes does not end the
            // tag; a missing closing quote makes the tag unterminated.
            if (at < n && (html[at] == '"' || html[at] == '\'')) {
                std::size_t close = html.find(html[at], at + 1);
                if (close == std::string_view::npos) return std::string_view::npos;
                value_begin = at + 1;
                value_end = close;
                at = close + 1;
            } else {
                while (at < n && !is_space(html[at]) && html[at] != '>') ++at;
                value_end = at;
            }
        }
        // Without a key, the attributes are still walked, to find the end of the tag and the
        // self-closing flag.
        if (!key) continue;
        std::uint64_t h = hash_lower(html.substr(name_begin, name_end - name_begin));
        // The name's hash is multiplied once more before the value is folded in, so a="" hashes
        // apart from a bare a.
        if (has_value) h = hash_raw(html.substr(value_begin, value_end - value_begin), h * kFnvPrime);
        *key += h;
    }
}

}  // namespace

// token.attributes ends with the tag's ">", so the scan stops there; the key is the sum of the
// hashes for each attribute.
std::uint64_t attributes_key(const TagToken& token) {
    bool self_closing = false;
    std::uint64_t key = 0;
    scan_attributes(token.attributes, 0, self_closing, &key);
    return key;
}

bool is_raw_text(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_XMP: case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_NOEMBED: case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_TITLE: case GUMBO_TAG_PLAINTEXT:
            return true;
        default: return false;
    }
}

// Other names are kept in their lower-case normalized form, which skip_to_raw_text_end matches
// against the page case-insensitively.
void TagScanner::enter_raw_text(const TagToken& start) {
    if (start.tag == GUMBO_TAG_PLAINTEXT) plaintext_ = true;
    else raw_text_name_ = gumbo_normalized_tagname(start.tag);
}

bool TagScanner::next(TagToken& token) {
    if (plaintext_) return false;
    // Skips the body of the raw-text element opened by the last token, leaving pos_ on its end tag
    // so that tag is reported next.
    if (!raw_text_name_.empty()) {
        pos_ = skip_to_raw_text_end(pos_);
        raw_text_name_ = {};
    }
    bool text = text_pending_;  // character data before the tag (raw-text bodies aside)
    text_pending_ = false;
    while (pos_ < html_.size()) {
        std::size_t lt = html_.find('<', pos_);
        if (lt == std::string_view::npos) break;
        // Any byte between the last position and this "<", white space included, counts as text.
        text |= lt > pos_;
        char c = lt + 1 < html_.size() ? html_[lt + 1] : '\0';
        // Outside foreign content, "<![CDATA[" falls through to the markup-declaration branch
        // below.
        if (c == '!' && foreign_ && html_.compare(lt, 9, "<![CDATA[") == 0) {
            std::size_t close = html_.find("]]>", lt + 9);
            token = TagToken{};
            token.cdata = true;
            token.text_before = text;
            token.begin = lt;
            // An unterminated section runs to the end of the page.
            token.end = pos_ = close == std::string_view::npos ? html_.size() : close + 3;
            // The section's content is character data, so the next tag is reported with
            // text_before set.
            text_pending_ = true;
            return true;
        }
        if (c == '!' || c == '?') {
            pos_ = skip_markup_declaration(lt);
        } else if (is_ascii_alpha(c) || (c == '/' && lt + 2 < html_.size() && is_ascii_alpha(html_[lt + 2]))) {
            if (start_or_end_tag(lt, token)) {
                token.text_before = text;
                return true;
            }
            // start_or_end_tag fails only when the page ends inside the tag, so the loop ends
            // here.
            pos_ = html_.size();  // a tag cut off by the end of the page is dropped
        } else if (c == '/') {
            // "</>" is dropped; "</" and anything else opens a bogus comment up to ">".
            std::size_t gt = html_.find('>', lt + 2);
            pos_ = gt == std::string_view::npos ? html_.size() : gt + 1;
        } else {
            pos_ = lt + 1;  // a lone "<" is text
            text = true;
        }
    }
    // Text after the last tag is not reported; leaving pos_ at the end keeps later calls returning
    // false.
    pos_ = html_.size();
    return false;
}

bool TagScanner::start_or_end_tag(std::size_t lt, TagToken& token) {
    token = TagToken{};
    token.begin = lt;
    // For "</p>" the name starts two bytes after "<"; for "<p>", one byte after.
    token.end_tag = html_[lt + 1] == '/';
    std::size_t at = lt + (token.end_tag ? 2 : 1);
    std::size_t name_begin = at;
    while (at < html_.size() && !is_space(html_[at]) && html_[at] != '/' && html_[at] != '>') ++at;
    std::string_view name = html_.substr(name_begin, at - name_begin);
    token.tag = tag_of(name);
    token.name = name;
    std::size_t attributes_begin = at;
    // End tags go through the same attribute scan; pos_ moves only when the tag is complete.
    at = scan_attributes(html_, at, token.self_closing, nullptr);
    if (at == std::string_view::npos) return false;
    token.attributes = html_.substr(attributes_begin, at - attributes_begin);
    token.end = at;
    pos_ = at;
    return true;
}

// "<!--" comments (ended by "-->" or "--!>", or at once by "<!-->" and "<!--->"), and
// every other "<!" or "<?" up to ">".
std::size_t TagScanner::skip_markup_declaration(std::size_t lt) const {
    if (html_.compare(lt, 4, "<!--") == 0) {
        // Each ">" is tried in turn until one is preceded by "--" or "--!"; `before` starts at the
        // comment's own dashes, so "<!-->" closes at once.
        for (std::size_t gt = html_.find('>', lt + 4); gt != std::string_view::npos;
             gt = html_.find('>', gt + 1)) {
            std::string_view before = html_.substr(lt + 2, gt - lt - 2);
            if (before.size() >= 2 && before.substr(before.size() - 2) == "--") return gt + 1;
            // The size check keeps "<!--!>" open: there `before` is "--!", made only of the
            // opening dashes.
            if (before.size() >= 4 && before.substr(before.size() - 3) == "--!") return gt + 1;
        }
        // An unterminated comment swallows the rest of the page.
        return html_.size();
    }
    // Doctypes, other "<!" forms and "<?" end at the first ">".
    std::size_t gt = html_.find('>', lt + 2);
    return gt == std::string_view::npos ? html_.size() : gt + 1;
}

// The raw text runs to "</name" followed by white space, "/" or ">".
std::size_t TagScanner::skip_to_raw_text_end(std::size_t from) const {
    for (std::size_t lt = html_.find("</", from); lt != std::string_view::npos;
         lt = html_.find("</", lt + 2)) {
        // `after` is where the name would end: "</script>" matches, "</scripts>" does not, and
        // "</script" at the very end of the page still does.
        std::size_t after = lt + 2 + raw_text_name_.size();
        if (starts_with_nocase(html_, lt + 2, raw_text_name_) &&
            (after >= html_.size() || is_space(html_[after]) || html_[after] == '/' || html_[after] == '>'))
            return lt;
    }
    // With no end tag, the raw text runs to the end of the page.
    return html_.size();
}

}  // namespace kwo_html::depth
