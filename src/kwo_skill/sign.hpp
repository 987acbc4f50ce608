#pragma once
// Ed25519 signing and verification of a skill's hash, and key generation.
#include <string>
#include <string_view>
#include <utility>

#include "../kwo_core/ast.hpp"
#include "../kwo_core/result.hpp"

namespace kwo_skill {

kwo_core::Result<std::string, std::string> sign_skill(const kwo_core::Block& block,
                                                      std::string_view private_key_b64);
kwo_core::Result<bool, std::string> verify_skill(const kwo_core::Block& block,
                                                 std::string_view signature_b64,
                                                 std::string_view public_key_b64);
// (private key, public key), both Base64.
std::pair<std::string, std::string> generate_keypair();

}  // namespace kwo_skill
