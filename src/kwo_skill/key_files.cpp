/*
 * Reads, checks and writes kwo key files. seal_file_kind sorts a text by its first line, or as
 * legacy when the whole trimmed text is Base64 characters. read_private_key and read_public_key
 * branch on that kind, take the named fields through key_fields, decode the key with decode_exact,
 * and check the stated key id against one recomputed from the public key. generate_key_files draws
 * a seed, derives its public key and writes both file texts with key_file_text. Scratch copies of
 * secret material are wiped with OPENSSL_cleanse once used.
 */
#include "key_files.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "../kwo_core/unicode.hpp"
#include "base64.hpp"
#include "digest.hpp"
#include "edwards.hpp"
#include "field_file.hpp"
#include "signature_file.hpp"

namespace kwo_skill {

namespace {

// Field names in file order. The values are indexed by PrivateField, so one enum serves both
// arrays: kKeyValue picks the third field, the secret key or the public key.
constexpr std::string_view kPrivateFields[] = {"scheme", "key id", "secret key"};
constexpr std::string_view kPublicFields[] = {"scheme", "key id", "public key"};
enum PrivateField { kScheme, kKeyId, kKeyValue };

// Checks only the character set (letters, digits, '+', '/', '='), not padding or length. An empty
// text fails, so an empty file is Unknown rather than legacy.
bool is_base64_text(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='))
            return false;
    return true;
}

// Decodes exactly `size` bytes of Base64 into `out`, wiping the scratch copy.
bool decode_exact(std::string_view text, std::uint8_t* out, std::size_t size) {
    auto decoded = base64_decode(text);
    if (!decoded.is_ok()) return false;
    std::vector<std::uint8_t>& bytes = decoded.value();
    // A decode yielding any other length, such as 31 or 33 bytes, copies nothing into out. The
    // decoded bytes are wiped on both paths.
    bool ok = bytes.size() == size;
    if (ok) std::copy(bytes.begin(), bytes.end(), out);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return ok;
}

std::string wrong_kind(SealFileKind found, std::string_view wanted) {
    return std::string(seal_file_kind_name(found)) + ", not " + std::string(wanted);
}

// The fields of a key file whose header was recognised; checks the scheme.
kwo_core::Result<std::vector<std::string_view>, std::string> key_fields(
    std::string_view text, std::span<const std::string_view> names) {
    using R = kwo_core::Result<std::vector<std::string_view>, std::string>;
    auto fields = read_fields(text, names);
    if (!fields.is_ok()) return R::err("damaged key file: " + fields.error());
    // The scheme must equal "ed25519" exactly. The error quotes only the scheme value, never a key
    // field.
    if (fields.value()[kScheme] != kKeyScheme)
        return R::err("unknown key scheme '" + std::string(fields.value()[kScheme]) + "'");
    return fields;
}

std::string key_file_text(std::string_view header, std::string_view value_name,
                          const std::string& key_id, const std::string& value) {
    std::string out;
    out.reserve(256);  // no reallocation leaves a copy of the secret behind
    out += header;
    out += '\n';
    write_field(out, "scheme", kKeyScheme);
    write_field(out, "key id", key_id);
    write_field(out, value_name, value);
    return out;
}

}  // namespace

// Headers are tested before the Base64 check, so a file whose first line is a header is never
// legacy. A bare Base64 text is LegacyBase64 whether it holds a seed or a public key, so the kind
// alone cannot tell those apart.
SealFileKind seal_file_kind(std::string_view text) {
    std::string_view head = first_line(text);
    if (head == kPrivateKeyHeader) return SealFileKind::PrivateKey;
    if (head == kPublicKeyHeader) return SealFileKind::PublicKey;
    if (head == kSignatureHeader) return SealFileKind::Signature;
    if (is_base64_text(kwo_core::trim(text))) return SealFileKind::LegacyBase64;
    return SealFileKind::Unknown;
}

std::string_view seal_file_kind_name(SealFileKind kind) {
    switch (kind) {
        case SealFileKind::PrivateKey: return "a private key";
        case SealFileKind::PublicKey: return "a public key";
        case SealFileKind::Signature: return "a signature file";
        case SealFileKind::LegacyBase64: return "a bare Base64 text";
        case SealFileKind::Unknown: break;
    }
    return "not a kwo key or signature file";
}

std::string key_id_of(const PublicKeyBytes& public_key) {
    std::string_view bytes(reinterpret_cast<const char*>(public_key.data()), public_key.size());
    // An empty prefix leaves just the 64 hex digits. The first 16 digits are the first 8 bytes,
    // upper-cased: a digest beginning "3f9c" gives an id beginning "3F9C".
    std::string hex = sha256_hex("", bytes).substr(0, 16);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

kwo_core::Result<std::unique_ptr<PrivateKey>, std::string> read_private_key(std::string_view text) {
    using R = kwo_core::Result<std::unique_ptr<PrivateKey>, std::string>;
    auto key = std::make_unique<PrivateKey>();
    const SealFileKind kind = seal_file_kind(text);
    std::string_view stated_id;
    // A legacy file states no id, so stated_id stays empty and the comparison below is skipped for
    // it.
    if (kind == SealFileKind::LegacyBase64) {
        if (!decode_exact(kwo_core::trim(text), key->seed.bytes.data(), kSeedSize))
            return R::err("damaged key file: not the Base64 text of a 32-byte key");
        key->legacy = true;
    } else if (kind == SealFileKind::PrivateKey) {
        auto fields = key_fields(text, kPrivateFields);
        if (!fields.is_ok()) return R::err(fields.error());
        if (!decode_exact(fields.value()[kKeyValue], key->seed.bytes.data(), kSeedSize))
            return R::err("damaged key file: the secret key is not Base64 of 32 bytes");
        stated_id = fields.value()[kKeyId];
    } else {
        // Unknown gets a generic message. A recognised file of the wrong kind names what was
        // found, e.g. "a public key, not a private key".
        return R::err(kind == SealFileKind::Unknown ? "not a kwo key file"
                                                    : wrong_kind(kind, "a private key"));
    }
    // The id comes from the derived public key, just as in the public file, so a pair generated
    // together carries the same id in both files.
    key->public_key = derive_public_key(key->seed.bytes.data());
    key->key_id = key_id_of(key->public_key);
    if (!key->legacy && stated_id != key->key_id)
        return R::err("damaged key file: the key id does not match the key");
    return R::ok(std::move(key));
}

kwo_core::Result<PublicKey, std::string> read_public_key(std::string_view text) {
    using R = kwo_core::Result<PublicKey, std::string>;
    PublicKey key;
    const SealFileKind kind = seal_file_kind(text);
    std::string_view stated_id;
    if (kind == SealFileKind::LegacyBase64) {
        if (!decode_exact(kwo_core::trim(text), key.bytes.data(), kPublicKeySize))
            return R::err("damaged key file: not the Base64 text of a 32-byte key");
        key.legacy = true;
    } else if (kind == SealFileKind::PublicKey) {
        auto fields = key_fields(text, kPublicFields);
        if (!fields.is_ok()) return R::err(fields.error());
        if (!decode_exact(fields.value()[kKeyValue], key.bytes.data(), kPublicKeySize))
            return R::err("damaged key file: the public key is not Base64 of 32 bytes");
        stated_id = fields.value()[kKeyId];
    } else {
        return R::err(kind == SealFileKind::Unknown ? "not a kwo key file"
                                                    : wrong_kind(kind, "a public key"));
    }
    // The point check applies to both forms and runs before the id is computed, so 32 bytes that
    // are not a curve point are rejected.
    if (!edwards_point_decompresses(key.bytes.data()))
        return R::err("damaged key file: the public key is not a point of the curve");
    key.key_id = key_id_of(key.bytes);
    if (!key.legacy && stated_id != key.key_id)
        return R::err("damaged key file: the key id does not match the key");
    return R::ok(std::move(key));
}

KeyFileTexts generate_key_files() {
    SecretSeed seed;
    random_seed(seed);
    PublicKeyBytes public_key = derive_public_key(seed.bytes.data());
    KeyFileTexts files;
    files.key_id = key_id_of(public_key);
    std::string secret = base64_encode(seed.bytes.data(), seed.bytes.size());
    files.private_text = key_file_text(kPrivateKeyHeader, "secret key", files.key_id, secret);
    // The Base64 copy of the seed is wiped as soon as private_text holds it. The public key's text
    // is not secret and is passed without a scratch copy.
    OPENSSL_cleanse(secret.data(), secret.size());
    files.public_text = key_file_text(kPublicKeyHeader, "public key", files.key_id,
                                      base64_encode(public_key.data(), public_key.size()));
    return files;
}

}  // namespace kwo_skill
