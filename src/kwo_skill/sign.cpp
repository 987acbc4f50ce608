#include "sign.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base64.hpp"
#include "edwards.hpp"
#include "hash.hpp"

namespace kwo_skill {

namespace {

constexpr std::size_t kSeedSize = 32;
constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// A buffer of secret bytes, zeroed when released.
template <class Buffer>
struct Wiped {
    Buffer& buffer;
    ~Wiped() { OPENSSL_cleanse(buffer.data(), buffer.size()); }
};

// The signing key for a seed; OpenSSL zeroes its own copy when the key is freed.
Pkey signing_key(const std::uint8_t* seed) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, kSeedSize));
    if (!key) throw std::runtime_error("Ed25519 key derivation failed");
    return key;
}

std::string public_key_text(EVP_PKEY* key) {
    std::uint8_t public_key[kPublicKeySize];
    std::size_t size = sizeof public_key;
    if (EVP_PKEY_get_raw_public_key(key, public_key, &size) != 1 || size != kPublicKeySize)
        throw std::runtime_error("Ed25519 public key derivation failed");
    return base64_encode(public_key, size);
}

std::string sign_message(EVP_PKEY* key, std::string_view message) {
    MdCtx ctx(EVP_MD_CTX_new());
    std::uint8_t signature[kSignatureSize];
    std::size_t size = sizeof signature;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        size != kSignatureSize)
        throw std::runtime_error("Ed25519 signing failed");
    return base64_encode(signature, size);
}

// S must be below the group order L, little-endian; a larger S is the same scalar
// written non-canonically and must not verify. Checked here so the answer does not
// depend on how strict the library build is.
bool scalar_is_canonical(const std::uint8_t* s) {
    static constexpr std::array<std::uint8_t, 32> kOrder = {
        0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    for (int i = 31; i >= 0; --i) {
        if (s[i] != kOrder[i]) return s[i] < kOrder[i];
    }
    return false;
}

bool signature_verifies(const std::vector<std::uint8_t>& public_key,
                        const std::vector<std::uint8_t>& signature, std::string_view message) {
    if (!scalar_is_canonical(signature.data() + 32)) return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(),
                                         public_key.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx) throw std::runtime_error("Ed25519 verification setup failed");
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw std::runtime_error("Ed25519 verification setup failed");
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

}  // namespace

kwo_core::Result<std::string, std::string> sign_skill(const kwo_core::Block& block,
                                                      std::string_view private_key_b64) {
    using R = kwo_core::Result<std::string, std::string>;
    auto decoded = base64_decode(private_key_b64);
    if (!decoded.is_ok()) return R::err("Invalid private key: " + decoded.error());
    std::vector<std::uint8_t>& seed = decoded.value();
    Wiped<std::vector<std::uint8_t>> wipe{seed};
    if (seed.size() != kSeedSize) return R::err("Private key must be 32 bytes");
    Pkey key = signing_key(seed.data());
    return R::ok(sign_message(key.get(), compute_skill_hash(block)));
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
    if (!edwards_point_decompresses(public_key.value().data()))
        return R::err("Invalid public key: signature error: Cannot decompress Edwards point");
    return R::ok(signature_verifies(public_key.value(), signature.value(), compute_skill_hash(block)));
}

std::pair<std::string, std::string> generate_keypair() {
    std::array<std::uint8_t, kSeedSize> seed;
    Wiped<std::array<std::uint8_t, kSeedSize>> wipe{seed};
    if (RAND_bytes(seed.data(), static_cast<int>(seed.size())) != 1)
        throw std::runtime_error("the random generator failed");
    Pkey key = signing_key(seed.data());
    return {base64_encode(seed.data(), seed.size()), public_key_text(key.get())};
}

void wipe_secret(std::string& text) { OPENSSL_cleanse(text.data(), text.size()); }

}  // namespace kwo_skill
