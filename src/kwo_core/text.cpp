// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "text.hpp"
namespace kwo_core {
void append_inlines_text(std::string&, const Inlines&, TextStyle) { throw std::logic_error("inlines_to_text not built yet"); }
std::string inlines_to_text(const Inlines& i, TextStyle s) { std::string o; append_inlines_text(o, i, s); return o; }
}
