#include "locate.hpp"

#include "../kwo_core/unicode.hpp"

namespace kwo_check {

using kwo_core::Span;

Span directive_word(std::string_view text, Span head) {
    std::string_view line = text.substr(head.start, head.end - head.start);
    std::size_t start = line.find('@');
    if (start == std::string_view::npos) return head;
    std::size_t end = start + 1;
    while (end < line.size()) {
        std::size_t len = 0;
        char32_t cp = kwo_core::decode_utf8(line, end, len);
        if (cp == ':' || cp == '[' || kwo_core::is_white_space(cp)) break;
        end += len;
    }
    return {head.start + start, head.start + end};
}

Span attribute_value(std::string_view text, Span head, std::string_view value, std::string_view after) {
    std::string_view line = text.substr(head.start, head.end - head.start);
    const std::size_t open = line.find('[');
    const std::size_t close = open == std::string_view::npos ? open : line.find(']', open);
    if (value.empty() || close == std::string_view::npos) return head;
    const std::string_view inside = line.substr(open + 1, close - open - 1);
    std::size_t from = after.empty() ? 0 : inside.find(after);
    if (from == std::string_view::npos) from = 0;
    constexpr std::string_view kPadding = " '\"";
    for (std::size_t at = inside.find(value, from); at != std::string_view::npos; at = inside.find(value, at + 1)) {
        std::size_t before = at == 0 ? std::string_view::npos : inside.find_last_not_of(kPadding, at - 1);
        std::size_t next = inside.find_first_not_of(kPadding, at + value.size());
        bool alone = (before == std::string_view::npos || inside[before] == '=' || inside[before] == ',') &&
                     (next == std::string_view::npos || inside[next] == ',');
        if (alone) return {head.start + open + 1 + at, head.start + open + 1 + at + value.size()};
    }
    return head;
}

}  // namespace kwo_check
