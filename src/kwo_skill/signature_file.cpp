/*
 * Writes and checks kwo signature files (a header line and five named fields) and computes the
 * SKILL.md hash string. sign_to_file signs the hash string, then signs the raw signature bytes
 * followed by the trusted comment, which binds the comment to that signature.
 * verify_signature_file classifies the text, reads the fields and checks the scheme against the
 * hash string's form. It then decodes both signatures and checks the key id, the content and the
 * comment, in that order. Legacy bare-Base64 signatures go through verify_legacy_signature
 * instead.
 */
#include "signature_file.hpp"

#include <ctime>

#include "../kwo_core/unicode.hpp"
#include "base64.hpp"
#include "digest.hpp"
#include "field_file.hpp"
#include "full_form.hpp"

namespace kwo_skill {

namespace {

constexpr std::string_view kFields[] = {"scheme", "key id", "signature", "trusted comment",
                                        "comment signature"};
// The enum indexes the values returned by read_fields, so its order must match kFields; the
// static_assert catches a change in count but not a reordering.
enum Field { kScheme, kKeyId, kSignature, kComment, kCommentSignature };
static_assert(std::size(kFields) == kCommentSignature + 1);

constexpr std::string_view kSchemePrefix = "ed25519 ";
constexpr std::string_view kKnownForms[] = {kFullFormName, kSkillMdFormName};

std::string_view form_of(std::string_view hash_string) {
    // The form is everything before the first colon, and with no colon the whole string is kept;
    // "kwo-skill-md-v1:sha256:ab..." gives "kwo-skill-md-v1".
    return hash_string.substr(0, hash_string.find(':'));
}

std::string signature_text(const SignatureBytes& s) { return base64_encode(s.data(), s.size()); }

bool decode_signature(std::string_view text, SignatureBytes& out) {
    auto decoded = base64_decode(text);
    // Both bad Base64 and any length other than 64 are rejected, so the copy below cannot overrun
    // `out`.
    if (!decoded.is_ok() || decoded.value().size() != out.size()) return false;
    std::copy(decoded.value().begin(), decoded.value().end(), out.begin());
    return true;
}

// The message of the comment signature.
std::string comment_message(const SignatureBytes& signature, std::string_view comment) {
    // The 64 raw signature bytes come first, not their Base64 text, and signing and verifying both
    // build the message here, so the two always agree.
    std::string message(reinterpret_cast<const char*>(signature.data()), signature.size());
    message += comment;
    return message;
}

// Checks the scheme line against the form being verified.
std::string scheme_error(std::string_view scheme, std::string_view wanted_form) {
    if (!scheme.starts_with(kSchemePrefix)) return "unknown signature scheme '" + std::string(scheme) + "'";
    std::string_view form = scheme.substr(kSchemePrefix.size());
    // An empty result means the scheme fits. A different but known form gets its own message, and
    // any other text gets the unknown-scheme one.
    if (form == wanted_form) return "";
    for (std::string_view known : kKnownForms)
        if (form == known)
            return "a signature of the form " + std::string(form) + ", and this file needs " +
                   std::string(wanted_form);
    return "unknown signature scheme '" + std::string(scheme) + "'";
}

}  // namespace

std::string compute_skill_md_hash(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) folded += text[i];
    std::string prefix(kSkillMdFormName);
    return sha256_hex(prefix + ":sha256:", folded);
}

std::string make_trusted_comment(std::string_view file_name, long long unix_time) {
    std::time_t t = static_cast<std::time_t>(unix_time);
    std::tm utc{};
    char when[32] = "";
    // If gmtime_r fails, `when` stays empty and the comment reads "time: file:...".
    if (gmtime_r(&t, &utc)) std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return "time:" + std::string(when) + " file:" + printable_text(file_name);
}

std::string printable_text(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Bytes at 0x80 and above pass through, so UTF-8 names stay readable. A tab (0x09) becomes
        // "\x09" and a backslash "\x5C", so an escape in the output can't be mistaken for a
        // literal backslash in the name.
        if (c < 0x20 || c == 0x7f || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string sign_to_file(std::string_view hash_string, const PrivateKey& key,
                         std::string_view trusted_comment) {
    SignatureBytes signature = sign_bytes(key.seed.bytes.data(), hash_string);
    SignatureBytes comment_signature =
        sign_bytes(key.seed.bytes.data(), comment_message(signature, trusted_comment));
    std::string out(kSignatureHeader);
    out += '\n';
    // The scheme records the hash string's form, so a verifier can refuse a signature made for
    // another form.
    write_field(out, "scheme", std::string(kSchemePrefix) + std::string(form_of(hash_string)));
    write_field(out, "key id", key.key_id);
    write_field(out, "signature", signature_text(signature));
    write_field(out, "trusted comment", trusted_comment);
    write_field(out, "comment signature", signature_text(comment_signature));
    return out;
}

kwo_core::Result<FileVerdict, std::string> verify_signature_file(std::string_view hash_string,
                                                                 std::string_view text,
                                                                 const PublicKey& key) {
    using R = kwo_core::Result<FileVerdict, std::string>;
    const SealFileKind kind = seal_file_kind(text);
    if (kind == SealFileKind::LegacyBase64)
        return R::err("a legacy signature, which does not cover titles, attributes or "
                      "non-skill children");
    if (kind != SealFileKind::Signature)
        return R::err(kind == SealFileKind::Unknown ? "not a kwo signature file"
                                                    : std::string(seal_file_kind_name(kind)) +
                                                          ", not a signature file");
    auto fields = read_fields(text, kFields);
    if (!fields.is_ok()) return R::err("damaged signature file: " + fields.error());
    const auto& f = fields.value();
    if (std::string error = scheme_error(f[kScheme], form_of(hash_string)); !error.empty())
        return R::err(error);
    SignatureBytes signature{}, comment_signature{};
    if (!decode_signature(f[kSignature], signature))
        return R::err("damaged signature file: the signature is not Base64 of 64 bytes");
    if (!decode_signature(f[kCommentSignature], comment_signature))
        return R::err("damaged signature file: the comment signature is not Base64 of 64 bytes");
    FileVerdict verdict;
    verdict.key_id = std::string(f[kKeyId]);
    // The checks run in order and the first failure sets the reason; a key id mismatch is still an
    // ok result with valid false. The trusted comment is copied only once all three checks pass.
    if (verdict.key_id != key.key_id) {
        verdict.reason = "made with key " + verdict.key_id + ", not with key " + key.key_id;
    } else if (!signature_verifies(key.bytes.data(), signature.data(), hash_string)) {
        verdict.reason = "the content does not match the signature";
    } else if (!signature_verifies(key.bytes.data(), comment_signature.data(),
                                   comment_message(signature, f[kComment]))) {
        verdict.reason = "the trusted comment was changed";
    } else {
        verdict.valid = true;
        verdict.trusted_comment = std::string(f[kComment]);
    }
    return R::ok(std::move(verdict));
}

kwo_core::Result<bool, std::string> verify_legacy_signature(std::string_view legacy_hash,
                                                            std::string_view text,
                                                            const PublicKey& key) {
    using R = kwo_core::Result<bool, std::string>;
    const SealFileKind kind = seal_file_kind(text);
    if (kind != SealFileKind::LegacyBase64)
        return R::err(kind == SealFileKind::Signature
                          ? "a kwo signature file, not a legacy signature"
                          : "not a legacy signature (the Base64 text of 64 bytes)");
    SignatureBytes signature{};
    if (!decode_signature(kwo_core::trim(text), signature))
        return R::err("damaged legacy signature: not the Base64 text of 64 bytes");
    // Unlike verify_signature_file, a mismatch here carries no reason, only false.
    return R::ok(signature_verifies(key.bytes.data(), signature.data(), legacy_hash));
}

}  // namespace kwo_skill
