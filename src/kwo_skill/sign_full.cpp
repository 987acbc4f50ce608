/*
 * Signs and verifies the full canonical hash of a skill, taking keys through the key-file readers.
 * A signature may be either bare Base64 or a signature file. Verification first classifies the
 * signature text, then sends bare Base64 to a direct Ed25519 check and signature files to
 * verify_signature_file. Malformed input is reported as an error rather than as false.
 */
#include "sign_full.hpp"

#include "../kwo_core/unicode.hpp"
#include "base64.hpp"
#include "full_form.hpp"
#include "key_files.hpp"
#include "signature_file.hpp"

namespace kwo_skill {

kwo_core::Result<std::string, std::string> sign_skill_full(const kwo_core::Block& block,
                                                           std::string_view private_key) {
    using R = kwo_core::Result<std::string, std::string>;
    auto key = read_private_key(private_key);
    if (!key.is_ok()) return R::err("Invalid private key: " + key.error());
    SignatureBytes signature =
        sign_bytes(key.value()->seed.bytes.data(), compute_skill_full_hash(block));
    return R::ok(base64_encode(signature.data(), signature.size()));
}

kwo_core::Result<bool, std::string> verify_skill_full(const kwo_core::Block& block,
                                                      std::string_view signature,
                                                      std::string_view public_key) {
    using R = kwo_core::Result<bool, std::string>;
    const SealFileKind kind = seal_file_kind(signature);
    std::string_view bare = kwo_core::trim(signature);
    // Decoding is tried for every kind, but its result is consulted only for the legacy Base64
    // kind; for a signature file a failed decode is ignored.
    auto decoded = base64_decode(bare);
    if (kind == SealFileKind::LegacyBase64 && !decoded.is_ok())
        return R::err("Invalid signature: " + decoded.error());
    if (kind == SealFileKind::LegacyBase64 && decoded.value().size() != kSignatureSize)
        return R::err("Signature must be 64 bytes");
    // Every other kind is refused with its name, before the public key is read.
    if (kind != SealFileKind::LegacyBase64 && kind != SealFileKind::Signature)
        return R::err("Invalid signature: " + std::string(seal_file_kind_name(kind)));
    auto key = read_public_key(public_key);
    if (!key.is_ok()) return R::err("Invalid public key: " + key.error());
    const std::string hash = compute_skill_full_hash(block);
    if (kind == SealFileKind::LegacyBase64)
        return R::ok(signature_verifies(key.value().bytes.data(), decoded.value().data(), hash));
    // Here the file's key id, scheme and comment signature are checked as well; only the validity
    // flag is returned, and the verdict's reason is dropped.
    auto verdict = verify_signature_file(hash, signature, key.value());
    if (!verdict.is_ok()) return R::err("Invalid signature: " + verdict.error());
    return R::ok(verdict.value().valid);
}

}  // namespace kwo_skill
