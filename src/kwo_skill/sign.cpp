/*
 * Signs and verifies a skill's hash with Ed25519, with keys and signatures passed as Base64 text,
 * and makes new keypairs. Signing decodes the seed, checks its length, signs compute_skill_hash of
 * the block and re-encodes the 64-byte signature. Verification decodes and length-checks both the
 * signature and the public key, and refuses a key that fails to decompress as an Edwards point.
 * Only then does it return the match as a boolean.
 */
#include "sign.hpp"

#include <openssl/crypto.h>

#include <vector>

#include "base64.hpp"
#include "ed25519.hpp"
#include "edwards.hpp"
#include "hash.hpp"

namespace kwo_skill {

namespace {

// A buffer of secret bytes, zeroed when released.
template <class Buffer>
struct Wiped {
    // The buffer is held by reference, so it must outlive the guard; the destructor cleanses it on
    // every return path.
    Buffer& buffer;
    ~Wiped() { OPENSSL_cleanse(buffer.data(), buffer.size()); }
};

}  // namespace

kwo_core::Result<std::string, std::string> sign_skill(const kwo_core::Block& block,
                                                      std::string_view private_key_b64) {
    using R = kwo_core::Result<std::string, std::string>;
    auto decoded = base64_decode(private_key_b64);
    if (!decoded.is_ok()) return R::err("Invalid private key: " + decoded.error());
    std::vector<std::uint8_t>& seed = decoded.value();
    // The guard is declared before the size check, so a decoded seed of the wrong length is wiped
    // too.
    Wiped<std::vector<std::uint8_t>> wipe{seed};
    if (seed.size() != kSeedSize) return R::err("Private key must be 32 bytes");
    SignatureBytes signature = sign_bytes(seed.data(), compute_skill_hash(block));
    return R::ok(base64_encode(signature.data(), signature.size()));
}

kwo_core::Result<bool, std::string> verify_skill(const kwo_core::Block& block,
                                                 std::string_view signature_b64,
                                                 std::string_view public_key_b64) {
    using R = kwo_core::Result<bool, std::string>;
    auto signature = base64_decode(signature_b64);
    if (!signature.is_ok()) return R::err("Invalid signature: " + signature.error());
    if (signature.value().size() != kSignatureSize) return R::err("Signature must be 64 bytes");
    auto public_key = base64_decode(public_key_b64);
    if (!public_key.is_ok()) return R::err("Invalid public key: " + public_key.error());
    if (public_key.value().size() != kPublicKeySize) return R::err("Public key must be 32 bytes");
    // A 32-byte key that is not a valid curve point is reported as an error, not as a false
    // verdict.
    if (!edwards_point_decompresses(public_key.value().data()))
        return R::err("Invalid public key: signature error: Cannot decompress Edwards point");
    return R::ok(signature_verifies(public_key.value().data(), signature.value().data(),
                                    compute_skill_hash(block)));
}

std::pair<std::string, std::string> generate_keypair() {
    SecretSeed seed;
    random_seed(seed);
    PublicKeyBytes public_key = derive_public_key(seed.bytes.data());
    return {base64_encode(seed.bytes.data(), seed.bytes.size()),
            base64_encode(public_key.data(), public_key.size())};
}

void wipe_secret(std::string& text) { OPENSSL_cleanse(text.data(), text.size()); }

}  // namespace kwo_skill
