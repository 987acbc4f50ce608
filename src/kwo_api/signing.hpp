#pragma once
// The signing operations beside the specified ones: the full canonical form of a
// skill (kwo-skill-full-v1), key files, and signature files for KWO, JSON IR and
// SKILL.md inputs. Errors about a key are of kind Key, about a signature file of
// kind Signature; the others are those of the input (Parse, NoSkill, InvalidJson).
#include <memory>
#include <string>
#include <string_view>

#include "error.hpp"
#include "kwo_skill/key_files.hpp"
#include "kwo_skill/signature_file.hpp"

namespace kwo_api {

Result<std::string> hash_skill_full(std::string_view source);
// The key is a key file's text or Base64 of the seed; the Base64 signature.
Result<std::string> sign_skill_full(std::string_view source, std::string_view private_key);
// The signature is Base64 or a signature file's text.
Result<bool> verify_skill_full(std::string_view source, std::string_view signature,
                               std::string_view public_key);

Result<std::unique_ptr<kwo_skill::PrivateKey>> read_private_key(std::string_view text);
Result<kwo_skill::PublicKey> read_public_key(std::string_view text);
kwo_skill::KeyFileTexts generate_key_files();

// What a signed file holds, from its name: *.json JSON IR, SKILL.md and *.md a
// SKILL.md file (signed over its bytes), anything else KWO source.
enum class SignedInput { Kwo, JsonIr, SkillMd };
SignedInput signed_input_of_file(std::string_view file_name);

// The signature file text for one input (or with `legacy` the bare Base64 legacy
// signature and a line feed). The trusted comment names `file_name` and `unix_time`.
Result<std::string> sign_file(SignedInput kind, std::string_view source,
                              const kwo_skill::PrivateKey& key, std::string_view file_name,
                              long long unix_time, bool legacy);

struct FileCheck {
    kwo_skill::FileVerdict verdict;
    // What a valid signature of a document leaves out: its metadata lines and the
    // top-level blocks beside the skill ("" when there are none).
    std::string not_covered;
};

// Checks one input against the text of its signature file (a legacy Base64
// signature with `legacy`, and only then).
Result<FileCheck> verify_file(SignedInput kind, std::string_view source,
                              std::string_view signature_text, const kwo_skill::PublicKey& key,
                              bool legacy);

}  // namespace kwo_api
