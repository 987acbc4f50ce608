#include "depth_bound.hpp"

#include "open_elements.hpp"
#include "tag_scanner.hpp"

namespace kwo_html::depth {

std::string_view bound_depth(std::string_view html, std::string& bounded) {
    TagScanner scanner(html);
    OpenElements open(kMaxOpenElements, kMaxActiveFormatting);
    bool left_out = false;
    std::size_t copied = 0;  // page bytes already in `bounded`
    TagToken token;
    while (scanner.next(token)) {
        if (token.end_tag) {
            open.end(token);
        } else if (!open.start(token)) {
            if (!left_out) bounded.reserve(html.size());
            left_out = true;
            bounded.append(html, copied, token.begin - copied);
            copied = token.end;
        } else if (is_raw_text(token.tag) && !open.in_foreign_content()) {
            scanner.enter_raw_text(token);
        }
        scanner.set_foreign(open.in_foreign_content());
    }
    if (!left_out) return html;
    bounded.append(html, copied, std::string_view::npos);
    return bounded;
}

}  // namespace kwo_html::depth
