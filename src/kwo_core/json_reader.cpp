// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "json_reader.hpp"
namespace kwo_core {
Result<Document, std::string> read_document_json(std::string_view) { throw std::logic_error("JSON IR reader not built yet"); }
}
