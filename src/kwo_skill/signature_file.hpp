#pragma once
// Signature files:
//     kwo signature
//     scheme: ed25519 FORM
//     key id: 16 upper-case hex digits (the signing key's)
//     signature: Base64 of the Ed25519 signature of the hash string of FORM
//     trusted comment: one line of text, such as "time:2026-12-14T21:40:00Z file:deploy.kwo"
//     comment signature: Base64 of the Ed25519 signature of the 64 signature bytes
//                        followed by the trusted comment's bytes
// FORM is "kwo-skill-full-v1" (a KWO skill) or "kwo-skill-md-v1" (a SKILL.md file);
// the hash string is FORM, ":sha256:" and 64 hex digits, so a signature made for
// one form never verifies as another, nor as a legacy signature over "sha256:...".
#include <string>
#include <string_view>

#include "../kwo_core/result.hpp"
#include "key_files.hpp"

namespace kwo_skill {

inline constexpr std::string_view kSignatureHeader = "kwo signature";
inline constexpr std::string_view kSkillMdFormName = "kwo-skill-md-v1";

// The hash string of a SKILL.md file: every byte of it, carriage-return line-feed
// pairs read as line feeds.
std::string compute_skill_md_hash(std::string_view text);

// "time:YYYY-MM-DDThh:mm:ssZ file:NAME"; control characters and backslashes in
// the name are written as \xHH.
std::string make_trusted_comment(std::string_view file_name, long long unix_time);

// The text with control characters and backslashes written as \xHH, for a
// terminal: a trusted comment or file name cannot move the cursor or hide text.
std::string printable_text(std::string_view text);

// The signature file for `hash_string` (FORM:sha256:HEX).
std::string sign_to_file(std::string_view hash_string, const PrivateKey& key,
                         std::string_view trusted_comment);

struct FileVerdict {
    bool valid = false;
    std::string reason;           // why it is invalid
    std::string key_id;           // the key that made it
    std::string trusted_comment;  // only shown when the comment signature holds
};

// Checks a signature file against `hash_string` and the public key. A file that
// is damaged, of another form or scheme, or a legacy signature is an error; a
// well-formed signature that does not match is the verdict "invalid".
kwo_core::Result<FileVerdict, std::string> verify_signature_file(std::string_view hash_string,
                                                                 std::string_view signature_text,
                                                                 const PublicKey& key);

// A legacy signature (bare Base64) over the legacy hash string.
kwo_core::Result<bool, std::string> verify_legacy_signature(std::string_view legacy_hash,
                                                            std::string_view signature_text,
                                                            const PublicKey& key);

}  // namespace kwo_skill
