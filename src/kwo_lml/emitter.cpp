// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "emitter.hpp"
namespace kwo_lml {
static std::string todo() { throw std::logic_error("LML renderer not built yet"); }
std::string render_lml(const kwo_core::Document&) { return todo(); }
std::string render_lml_skill_compact(const kwo_core::Document&) { return todo(); }
std::string render_lml_conservative(const kwo_core::Document&) { return todo(); }
std::string render_lml_moderate(const kwo_core::Document&) { return todo(); }
std::string render_lml_aggressive(const kwo_core::Document&) { return todo(); }
}
