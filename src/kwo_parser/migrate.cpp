// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "migrate.hpp"
namespace kwo_parser {
std::string migrate_v1_to_v2(std::string_view) { throw std::logic_error("migration not built yet"); }
}
