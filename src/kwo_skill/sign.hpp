#pragma once
// Ed25519 signing and verification of a skill's hash, and key generation.
// Keys and signatures travel as Base64: a 32-byte seed, a 32-byte public key and a
// 64-byte signature. The signed message is the 71-byte hash string of the skill.
#include <string>
#include <string_view>
#include <utility>

#include "../kwo_core/ast.hpp"
#include "../kwo_core/result.hpp"

namespace kwo_skill {

kwo_core::Result<std::string, std::string> sign_skill(const kwo_core::Block& block,
                                                      std::string_view private_key_b64);
// False for a well-formed signature that does not match; an error message when a
// key or the signature is malformed.
kwo_core::Result<bool, std::string> verify_skill(const kwo_core::Block& block,
                                                 std::string_view signature_b64,
                                                 std::string_view public_key_b64);
// (private key, public key), both Base64. The caller wipes the private key text
// with `wipe_secret` once it has been handed on.
std::pair<std::string, std::string> generate_keypair();

// Overwrites the text with zeros (key material must not linger in freed memory).
void wipe_secret(std::string& text);

}  // namespace kwo_skill
