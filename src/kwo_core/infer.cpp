// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "infer.hpp"
namespace kwo_core {
void annotate_semantics(Document&, const InferConfig&) { throw std::logic_error("infer not built yet"); }
}
