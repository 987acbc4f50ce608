// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "importer.hpp"
namespace kwo_html {
HtmlImportResult import_html(std::string_view, bool) { throw std::logic_error("HTML importer not built yet"); }
}
