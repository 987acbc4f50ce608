// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "importer.hpp"
namespace kwo_markdown {
kwo_core::Document import_markdown(std::string_view) { throw std::logic_error("Markdown importer not built yet"); }
}
