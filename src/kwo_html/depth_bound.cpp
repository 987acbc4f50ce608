#include "depth_bound.hpp"

#include "open_elements.hpp"
#include "tag_scanner.hpp"

namespace kwo_html::depth {

namespace {

// The text of a CDATA section ("<![CDATA[", text, "]]>"), with "&" and "<" escaped.
void append_escaped_cdata(std::string& out, std::string_view section) {
    std::string_view text = section.substr(9);
    if (text.size() >= 3 && text.substr(text.size() - 3) == "]]>") text.remove_suffix(3);
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
}

}  // namespace

std::string_view bound_depth(std::string_view html, std::string& bounded) {
    TagScanner scanner(html);
    OpenElements open(kMaxOpenElements, kMaxActiveFormatting);
    bool changed = false;
    std::size_t copied = 0;  // page bytes already in `bounded`
    auto copy_to = [&](std::size_t offset) {
        if (!changed) bounded.reserve(html.size() + html.size() / 8);
        changed = true;
        bounded.append(html, copied, offset - copied);
        copied = offset;
    };
    TagToken token;
    while (scanner.next(token)) {
        if (token.cdata) {
            // Character data at an svg or math integration point inside a table makes the
            // tree builder fail an assertion; written as text it reads the same.
            if (open.table_open() && !open.in_foreign_content()) {
                copy_to(token.begin);
                append_escaped_cdata(bounded, html.substr(token.begin, token.end - token.begin));
                copied = token.end;
            }
        } else if (token.end_tag) {
            open.end(token);
        } else {
            // In svg and math content, even a script or title tag opens an element whose
            // content is markup.
            const bool html_content = !open.in_foreign_content();
            OpenElements::Start what = open.start(token);
            if (what.kind == OpenElements::Start::LeaveOut) {
                copy_to(token.begin);
                copied = token.end;
            } else {
                if (what.kind == OpenElements::Start::CloseCurrentFirst) {
                    copy_to(token.begin);
                    bounded.append("</").append(what.closed).append(">");
                }
                if (html_content && !open.ignored() && is_raw_text(token.tag)) scanner.enter_raw_text(token);
            }
        }
        scanner.set_foreign(open.current_is_foreign());
    }
    if (!changed) return html;
    bounded.append(html, copied, std::string_view::npos);
    return bounded;
}

}  // namespace kwo_html::depth
