#pragma once
// The output format dispatch shared by `compile` and `render`.
#include <string>
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace vantrel_module {

using Renderer = std::string (*)(const kwo_core::Document&);

// The renderer for an exact, case-sensitive format name, or null.
const Renderer* find_renderer(std::string_view format);

}  // namespace vantrel_module
