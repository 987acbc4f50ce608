// The extractor's pre-pass over the page text: the bodies of script and style
// elements never reach the tree builder, which would read them character by
// character only for the extractor to drop them.
//
// The scan follows the tokenizer's rules for comments, tags and quoted
// attribute values, and for elements whose content is raw text. Whenever it
// cannot be sure where the tree builder would end an element (a script body
// holding "<!--", which switches the tokenizer into its escaped states, or a
// body that never closes), it stops removing and copies the rest as it is:
// removing is the only step that could change what the page says, so every
// doubt falls on the side of keeping.
#include "extract_prescan.hpp"

#include <cstring>

#include "extract_hints.hpp"

namespace kwo_html::extract {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool equals_lower(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (ascii_lower(text[at + i]) != word[i]) return false;
    return true;
}

// Where the raw-text body that starts at `from` ends: the "<" of the first
// "</name" followed by white space, "/" or ">" (npos when there is none).
std::size_t find_close_tag(std::string_view html, std::size_t from, std::string_view name) {
    std::size_t at = from;
    while ((at = html.find("</", at)) != std::string_view::npos) {
        std::size_t after = at + 2 + name.size();
        if (equals_lower(html, at + 2, name) &&
            (after == html.size() || is_space(html[after]) || html[after] == '/' || html[after] == '>'))
            return at;
        at += 2;
    }
    return std::string_view::npos;
}

enum class Body { Normal, RawText, RemovedRawText, Plaintext };

Body body_of(std::string_view name, std::string_view tag_text) {
    if (name == "script") {
        // JSON-LD carries the page's metadata: it is kept.
        return ascii_lowered(tag_text).find("ld+json") != std::string::npos ? Body::RawText : Body::RemovedRawText;
    }
    if (name == "style") return Body::RemovedRawText;
    if (name == "textarea" || name == "title" || name == "xmp" || name == "iframe" ||
        name == "noembed" || name == "noframes")
        return Body::RawText;
    if (name == "plaintext") return Body::Plaintext;
    return Body::Normal;
}

// The end of a tag that starts at `at` ("<" then a letter, or "</" then a
// letter), just past its ">", with its lower-cased name and whether it closes
// itself ("/>"); npos when the text ends inside it. Attributes are read as the
// tokenizer reads them: a quote opens a value only where a value begins.
std::size_t skip_tag(std::string_view html, std::size_t at, std::string& name, bool& self_closing) {
    std::size_t i = at + 1;
    if (html[i] == '/') ++i;
    name.clear();
    while (i < html.size() && !is_space(html[i]) && html[i] != '/' && html[i] != '>')
        name += ascii_lower(html[i++]);
    enum { BeforeName, Name, AfterName, BeforeValue, Unquoted } state = BeforeName;
    self_closing = false;
    for (; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '>' && state != BeforeValue) {
            self_closing = html[i - 1] == '/' && state != Unquoted;
            return i + 1;
        }
        switch (state) {
            case BeforeName:
                if (!is_space(c) && c != '/') state = Name;
                break;
            case Name:
            case AfterName:
                if (c == '=') state = BeforeValue;
                else if (c == '/') state = BeforeName;
                else if (is_space(c)) state = AfterName;
                else state = Name;
                break;
            case BeforeValue:
                if (c == '>') return i + 1;
                if (c == '"' || c == '\'') {
                    std::size_t close = html.find(c, i + 1);
                    if (close == std::string_view::npos) return std::string_view::npos;
                    i = close;
                    state = BeforeName;
                } else if (!is_space(c)) {
                    state = Unquoted;
                }
                break;
            case Unquoted:
                if (is_space(c)) state = BeforeName;
                break;
        }
    }
    return std::string_view::npos;
}

// The end of a comment that opens at `at` with "<!--": "-->" or "--!>", or at
// once for "<!-->" and "<!--->".
std::size_t skip_comment(std::string_view html, std::size_t at) {
    if (html.compare(at + 4, 1, ">") == 0) return at + 5;
    if (html.compare(at + 4, 2, "->") == 0) return at + 6;
    std::size_t plain = html.find("-->", at + 4);
    std::size_t bang = html.find("--!>", at + 4);
    if (plain == std::string_view::npos && bang == std::string_view::npos) return std::string_view::npos;
    if (bang == std::string_view::npos || (plain != std::string_view::npos && plain < bang))
        return plain + 3;
    return bang + 4;
}

// Declarations and bogus comments end at the first ">"; a CDATA section inside
// SVG or MathML ends at "]]>".
std::size_t skip_declaration(std::string_view html, std::size_t at, bool foreign) {
    if (foreign && html.compare(at, 9, "<![CDATA[") == 0) {
        std::size_t end = html.find("]]>", at + 9);
        return end == std::string_view::npos ? end : end + 3;
    }
    std::size_t end = html.find('>', at + 2);
    return end == std::string_view::npos ? end : end + 1;
}

}  // namespace

std::string without_script_bodies(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    std::size_t copied = 0;  // html[0, copied) is in out
    std::size_t i = 0;
    unsigned foreign = 0;    // open svg and math elements
    std::string name;
    while ((i = html.find('<', i)) != std::string_view::npos && i + 1 < html.size()) {
        const char next = html[i + 1];
        std::size_t end;
        if (html.compare(i, 4, "<!--") == 0) {
            end = skip_comment(html, i);
        } else if (next == '!' || next == '?' || (next == '/' && !(i + 2 < html.size() && is_alpha(html[i + 2])))) {
            end = skip_declaration(html, i, foreign > 0);
        } else if (next == '/' || is_alpha(next)) {
            bool self_closing = false;
            end = skip_tag(html, i, name, self_closing);
            if (end == std::string_view::npos) break;
            if (name == "svg" || name == "math") {
                if (next == '/') foreign -= foreign > 0;
                else if (!self_closing) ++foreign;
                i = end;
                continue;
            }
            Body body = next == '/' || foreign ? Body::Normal : body_of(name, html.substr(i, end - i));
            if (body == Body::Plaintext) break;
            if (body != Body::Normal) {
                std::size_t close = find_close_tag(html, end, name);
                if (close == std::string_view::npos) break;
                if (body == Body::RemovedRawText) {
                    // "<!--" in a script switches the tokenizer to states whose end
                    // this scan does not follow.
                    if (name == "script" && html.substr(end, close - end).find("<!--") != std::string_view::npos)
                        break;
                    out.append(html.substr(copied, end - copied));
                    copied = close;
                }
                end = close;
            }
        } else {
            end = i + 1;
        }
        if (end == std::string_view::npos) break;
        i = end;
    }
    out.append(html.substr(copied));
    return out;
}

}  // namespace kwo_html::extract
