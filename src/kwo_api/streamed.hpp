#pragma once
// Formats written straight from KWO source, block by block, while each block is
// still in the cache: no whole document is built.
#include <string>
#include <string_view>

#include "error.hpp"

namespace kwo_api {

// The "html" page for the source, or the parse error.
Result<std::string> compile_html(std::string_view source);

}  // namespace kwo_api
