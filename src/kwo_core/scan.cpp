// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "scan.hpp"
namespace kwo_core {
std::string scan_report_json(const Document&) { throw std::logic_error("scan not built yet"); }
}
