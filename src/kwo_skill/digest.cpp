/*
 * Hashes bytes with SHA-256 through OpenSSL's one-shot EVP_Digest and appends the digest as
 * lower-case hex after a caller-given prefix; a failed digest throws.
 */
#include "digest.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace kwo_skill {

std::string sha256_hex(std::string_view prefix, std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 digest failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(prefix);
    out.reserve(prefix.size() + 2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        // The high nibble comes first, so byte 0xa5 becomes "a5".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

}  // namespace kwo_skill
