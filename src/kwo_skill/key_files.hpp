#pragma once
// Key files. A private key file:
//     kwo private key
//     scheme: ed25519
//     key id: 16 upper-case hex digits
//     secret key: Base64 of the 32-byte seed
// and a public key file, the same with "kwo public key" and "public key: " (Base64
// of the 32-byte public key). The key id is the first 8 bytes of the SHA-256 of the
// public key. Files that hold only the Base64 text of a key (what `kwo keygen`
// wrote before key files named their kind) are still read as legacy keys.
// Error texts never quote key material.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../kwo_core/result.hpp"
#include "ed25519.hpp"

namespace kwo_skill {

inline constexpr std::string_view kPrivateKeyHeader = "kwo private key";
inline constexpr std::string_view kPublicKeyHeader = "kwo public key";
inline constexpr std::string_view kKeyScheme = "ed25519";

// What a key or signature text is, from its first line (or, for legacy files, from
// being nothing but Base64 text).
enum class SealFileKind { PrivateKey, PublicKey, Signature, LegacyBase64, Unknown };
SealFileKind seal_file_kind(std::string_view text);
// "a private key", "a public key", "a signature file", ...
std::string_view seal_file_kind_name(SealFileKind kind);

struct PrivateKey {
    SecretSeed seed;
    PublicKeyBytes public_key{};
    std::string key_id;
    bool legacy = false;  // a bare Base64 seed
};

struct PublicKey {
    PublicKeyBytes bytes{};
    std::string key_id;
    bool legacy = false;  // a bare Base64 key
};

std::string key_id_of(const PublicKeyBytes& public_key);

// Read either form; a key of the other kind, a signature file, an unknown scheme
// or a damaged file is an error such as "a public key, not a private key".
kwo_core::Result<std::unique_ptr<PrivateKey>, std::string> read_private_key(std::string_view text);
kwo_core::Result<PublicKey, std::string> read_public_key(std::string_view text);

// A new key pair as the texts of its two files.
struct KeyFileTexts {
    std::string private_text;  // the caller wipes it once written
    std::string public_text;
    std::string key_id;
};
KeyFileTexts generate_key_files();

}  // namespace kwo_skill
