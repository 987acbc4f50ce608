// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "hash.hpp"
namespace kwo_skill {
std::string compute_skill_hash(const kwo_core::Block&) { throw std::logic_error("skill hash not built yet"); }
}
