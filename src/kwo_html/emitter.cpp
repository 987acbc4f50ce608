// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "emitter.hpp"
namespace kwo_html {
std::string render_html(const kwo_core::Document&) { throw std::logic_error("HTML renderer not built yet"); }
}
