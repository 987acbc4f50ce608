#include "ed25519.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sodium.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "edwards.hpp"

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

using Digest = std::array<std::uint8_t, 32>;

Digest seed_digest(const std::uint8_t* seed) {
    Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(seed, kSeedSize, digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size())
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

// The public key of the last seed this thread signed with, kept under the seed's
// SHA-256 (never the seed itself): deriving it costs as much as the signature.
struct LastPublicKey {
    Digest seed_digest{};
    PublicKeyBytes key{};
    bool known = false;
};
thread_local LastPublicKey t_last_public_key;

PublicKeyBytes public_key_of(const std::uint8_t* seed) {
    Digest digest = seed_digest(seed);
    LastPublicKey& last = t_last_public_key;
    if (last.known && CRYPTO_memcmp(digest.data(), last.seed_digest.data(), digest.size()) == 0)
        return last.key;
    PublicKeyBytes key = derive_public_key(seed);
    last = LastPublicKey{digest, key, true};
    return key;
}

// libsodium's Ed25519 works on 51-bit limbs: it signs and verifies in less than half the
// time of libcrypto's. It is ready once sodium_init has run, which is safe to call from any
// thread.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Whether libsodium's checks beyond the equation pass a public key: a canonical y that
// is not the y of a point of small order. For the last key this thread asked about: a
// verifier checks the same key over and over.
struct LastKeyCheck {
    PublicKeyBytes key{};
    bool known = false;
    bool passes = false;
};
thread_local LastKeyCheck t_last_key_check;

bool key_passes_extra_checks(const std::uint8_t* public_key) {
    LastKeyCheck& last = t_last_key_check;
    if (!last.known || std::memcmp(last.key.data(), public_key, kPublicKeySize) != 0) {
        std::memcpy(last.key.data(), public_key, kPublicKeySize);
        last.passes = edwards_y_is_canonical(public_key) && !edwards_y_of_small_order(public_key);
        last.known = true;
    }
    return last.passes;
}

// The verifying key of the last public key this thread checked a signature with: a
// verifier checks against the same few keys over and over.
struct LastVerifyingKey {
    PublicKeyBytes bytes{};
    Pkey key;
};
thread_local LastVerifyingKey t_last_verifying_key;

EVP_PKEY* verifying_key(const std::uint8_t* public_key) {
    LastVerifyingKey& last = t_last_verifying_key;
    if (last.key && std::memcmp(last.bytes.data(), public_key, kPublicKeySize) == 0) return last.key.get();
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key, kPublicKeySize));
    if (!key) throw std::runtime_error("Ed25519 verification setup failed");
    std::memcpy(last.bytes.data(), public_key, kPublicKeySize);
    last.key = std::move(key);
    return last.key.get();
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
    // The secret key as libsodium takes it: the seed, then its public key.
    std::array<std::uint8_t, crypto_sign_ed25519_SECRETKEYBYTES> secret{};
    static_assert(crypto_sign_ed25519_SECRETKEYBYTES == kSeedSize + kPublicKeySize);
    PublicKeyBytes public_key = public_key_of(seed);
    std::memcpy(secret.data(), seed, kSeedSize);
    std::memcpy(secret.data() + kSeedSize, public_key.data(), kPublicKeySize);
    SignatureBytes signature{};
    int status = sodium_ready() ? crypto_sign_ed25519_detached(
                                      signature.data(), nullptr,
                                      reinterpret_cast<const unsigned char*>(message.data()),
                                      message.size(), secret.data())
                                : -1;
    OPENSSL_cleanse(secret.data(), secret.size());
    if (status != 0) throw std::runtime_error("Ed25519 signing failed");
    return signature;
}

bool signature_verifies(const std::uint8_t* public_key, const std::uint8_t* signature,
                        std::string_view message) {
    if (!scalar_is_canonical(signature + 32)) return false;
    // Both libraries check the same equation, but libsodium also refuses keys and R
    // points of small order and non-canonical keys, which libcrypto accepts. So a
    // signature libsodium accepts is valid; one it refuses is invalid when none of those
    // can apply (our own tests of the key and of R, a superset of libsodium's), and is
    // otherwise decided by libcrypto: the verdict never depends on which library answered.
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    if (!sodium_ready()) return libcrypto_verifies(public_key, signature, message);
    if (crypto_sign_ed25519_verify_detached(signature, bytes, message.size(), public_key) == 0)
        return true;
    // Refused with every extra check passed (S was checked above): the equation failed.
    if (key_passes_extra_checks(public_key) && !edwards_y_of_small_order(signature)) return false;
    return libcrypto_verifies(public_key, signature, message);
}

bool libcrypto_verifies(const std::uint8_t* public_key, const std::uint8_t* signature,
                        std::string_view message) {
    EVP_PKEY* key = verifying_key(public_key);
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx) throw std::runtime_error("Ed25519 verification setup failed");
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1)
        throw std::runtime_error("Ed25519 verification setup failed");
    return EVP_DigestVerify(ctx.get(), signature, kSignatureSize,
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

}  // namespace kwo_skill
