#pragma once
// The LML renderer in its five modes.
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_lml {

std::string render_lml(const kwo_core::Document& doc);
std::string render_lml_skill_compact(const kwo_core::Document& doc);
std::string render_lml_conservative(const kwo_core::Document& doc);
std::string render_lml_moderate(const kwo_core::Document& doc);
std::string render_lml_aggressive(const kwo_core::Document& doc);

}  // namespace kwo_lml
