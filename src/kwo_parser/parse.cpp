// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "parse.hpp"
namespace kwo_parser {
ParseResult parse(std::string_view) { throw std::logic_error("parser not built yet"); }
}
