#include "depth_bound.hpp"

#include "open_elements.hpp"
#include "tag_scanner.hpp"

namespace kwo_html::depth {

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
        if (token.end_tag) {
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
        scanner.set_foreign(open.in_foreign_content());
    }
    if (!changed) return html;
    bounded.append(html, copied, std::string_view::npos);
    return bounded;
}

}  // namespace kwo_html::depth
