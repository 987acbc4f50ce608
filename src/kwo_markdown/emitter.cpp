// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "emitter.hpp"
namespace kwo_markdown {
std::string render_markdown(const kwo_core::Document&) { throw std::logic_error("Markdown renderer not built yet"); }
}
