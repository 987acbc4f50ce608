// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "sign.hpp"
namespace kwo_skill {
kwo_core::Result<std::string, std::string> sign_skill(const kwo_core::Block&, std::string_view) { throw std::logic_error("signing not built yet"); }
kwo_core::Result<bool, std::string> verify_skill(const kwo_core::Block&, std::string_view, std::string_view) { throw std::logic_error("verification not built yet"); }
std::pair<std::string, std::string> generate_keypair() { throw std::logic_error("key generation not built yet"); }
}
