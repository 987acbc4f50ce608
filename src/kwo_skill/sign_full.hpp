#pragma once
// Signing and verification over the full canonical form. The signed message is
// the hash string of compute_skill_full_hash ("kwo-skill-full-v1:sha256:" and 64
// hex digits). Keys may be key files or bare Base64; a signature may be bare
// Base64 or a signature file (whose comment signature is then checked too).
#include <string>
#include <string_view>

#include "../kwo_core/ast.hpp"
#include "../kwo_core/result.hpp"

namespace kwo_skill {

// The Base64 signature, or "Invalid private key: {reason}".
kwo_core::Result<std::string, std::string> sign_skill_full(const kwo_core::Block& block,
                                                           std::string_view private_key);
// False for a well-formed signature that does not match (another key, changed
// content); "Invalid signature: ..." or "Invalid public key: ..." when malformed.
kwo_core::Result<bool, std::string> verify_skill_full(const kwo_core::Block& block,
                                                      std::string_view signature,
                                                      std::string_view public_key);

}  // namespace kwo_skill
