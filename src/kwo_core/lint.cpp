// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "lint.hpp"
namespace kwo_core {
std::string lint_report_json(const Document&) { throw std::logic_error("lint not built yet"); }
}
