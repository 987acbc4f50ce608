#pragma once
// Finding the words a finding or a symbol is about inside a directive line.
#include <string_view>

#include "../kwo_core/span.hpp"

namespace kwo_check {

// The "@name" that opens a directive line `head` of `text`: from the "@" up to a
// space, ":", "[" or other white space.
kwo_core::Span directive_word(std::string_view text, kwo_core::Span head);

// The occurrence of `value` inside the brackets of the directive line `head` that
// stands alone between the list's separators («[a,», «id = a]», «refs='x, a'»),
// searched from the first `after` (a key such as "refs") when given; `head` itself
// when there is none.
kwo_core::Span attribute_value(std::string_view text, kwo_core::Span head, std::string_view value,
                               std::string_view after = {});

}  // namespace kwo_check
