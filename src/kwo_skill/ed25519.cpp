#include "ed25519.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace kwo_skill {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// The signing key for a seed; OpenSSL zeroes its own copy when the key is freed.
Pkey signing_key(const std::uint8_t* seed) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, kSeedSize));
    if (!key) throw std::runtime_error("Ed25519 key derivation failed");
    return key;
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

}  // namespace

SecretSeed::~SecretSeed() { OPENSSL_cleanse(bytes.data(), bytes.size()); }

void random_seed(SecretSeed& seed) {
    if (RAND_bytes(seed.bytes.data(), static_cast<int>(seed.bytes.size())) != 1)
        throw std::runtime_error("the random generator failed");
}

PublicKeyBytes derive_public_key(const std::uint8_t* seed) {
    Pkey key = signing_key(seed);
    PublicKeyBytes public_key{};
    std::size_t size = public_key.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), public_key.data(), &size) != 1 ||
        size != kPublicKeySize)
        throw std::runtime_error("Ed25519 public key derivation failed");
    return public_key;
}

SignatureBytes sign_bytes(const std::uint8_t* seed, std::string_view message) {
    Pkey key = signing_key(seed);
    MdCtx ctx(EVP_MD_CTX_new());
    SignatureBytes signature{};
    std::size_t size = signature.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        size != kSignatureSize)
        throw std::runtime_error("Ed25519 signing failed");
    return signature;
}

bool signature_verifies(const std::uint8_t* public_key, const std::uint8_t* signature,
                        std::string_view message) {
    if (!scalar_is_canonical(signature + 32)) return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key, kPublicKeySize));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx) throw std::runtime_error("Ed25519 verification setup failed");
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw std::runtime_error("Ed25519 verification setup failed");
    return EVP_DigestVerify(ctx.get(), signature, kSignatureSize,
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

}  // namespace kwo_skill
