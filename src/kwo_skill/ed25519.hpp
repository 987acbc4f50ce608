#pragma once
// Ed25519 over raw bytes (RFC 8032, pure, no context): what every signing form
// shares. Secrets are wiped when released.
#include <array>
#include <cstdint>
#include <string_view>

namespace kwo_skill {

inline constexpr std::size_t kSeedSize = 32;
inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kSignatureSize = 64;

using Seed = std::array<std::uint8_t, kSeedSize>;
using PublicKeyBytes = std::array<std::uint8_t, kPublicKeySize>;
using SignatureBytes = std::array<std::uint8_t, kSignatureSize>;

// A seed that is overwritten with zeros when it goes away.
struct SecretSeed {
    Seed bytes{};
    SecretSeed() = default;
    SecretSeed(const SecretSeed&) = delete;
    SecretSeed& operator=(const SecretSeed&) = delete;
    ~SecretSeed();
};

void random_seed(SecretSeed& seed);
PublicKeyBytes derive_public_key(const std::uint8_t* seed);
SignatureBytes sign_bytes(const std::uint8_t* seed, std::string_view message);
// Standard verification; a signature whose S is not below the group order fails.
// The caller has checked that the public key decompresses.
bool signature_verifies(const std::uint8_t* public_key, const std::uint8_t* signature,
                        std::string_view message);
// The same check by libcrypto alone (no check of S): what signature_verifies falls back on
// when libsodium refuses. Tests compare the two.
bool libcrypto_verifies(const std::uint8_t* public_key, const std::uint8_t* signature,
                        std::string_view message);

}  // namespace kwo_skill
