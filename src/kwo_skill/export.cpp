// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "export.hpp"
namespace kwo_skill {
std::string export_skill_md(const kwo_core::Block&) { throw std::logic_error("SKILL.md export not built yet"); }
}
