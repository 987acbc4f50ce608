/*
 * Signs and verifies files in the full-form scheme or, with legacy, in the bare Base64 scheme.
 * covered() reduces each input to the hash string a signature covers: SKILL.md from its raw text,
 * JSON IR or KWO source through the first @skill block. It also notes the metadata and other
 * blocks that lie outside that block. sign_file and verify_file call covered() first, so parse
 * errors, NoSkill and the refusal of legacy SKILL.md come before any key work. Failures from the
 * skill library become Key errors for keys and Signature errors for signature files.
 */
#include "signing.hpp"

#include "api.hpp"
#include "steps.hpp"
#include "kwo_skill/ed25519.hpp"
#include "kwo_skill/base64.hpp"
#include "kwo_skill/full_form.hpp"
#include "kwo_skill/hash.hpp"
#include "kwo_skill/sign_full.hpp"

namespace kwo_api {

namespace {

using kwo_core::Block;
using kwo_core::Document;

// What a signature of an input covers: its hash string, and what stands beside
// the skill block in a document.
struct Covered {
    std::string hash;
    std::string not_covered;
};

// Adds "s" for every count but one: counted(2, "metadata line") gives "2 metadata lines", and
// counted(1, ...) gives "1 metadata line".
std::string counted(std::size_t count, std::string_view thing) {
    return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

// Empty when nothing lies beside the skill block. For example, one metadata entry and 3 blocks
// give "1 metadata line and 2 other top-level blocks", since one block is the skill itself.
std::string not_covered_in(const Document& doc) {
    std::string parts;
    if (!doc.metadata.empty()) parts = counted(doc.metadata.size(), "metadata line");
    if (doc.blocks.size() > 1) {
        if (!parts.empty()) parts += " and ";
        parts += counted(doc.blocks.size() - 1, "other top-level block");
    }
    return parts;
}

Result<Covered> covered(SignedInput kind, std::string_view source, bool legacy) {
    if (kind == SignedInput::SkillMd) {
        // The legacy hash is computed from a parsed skill Block, which a SKILL.md input never
        // becomes here, so legacy with SKILL.md is refused before any hashing.
        if (legacy)
            return fail<Covered>(ErrorKind::Signature,
                                 "legacy signatures cover KWO skills only; sign a SKILL.md "
                                 "without --legacy");
        // A SKILL.md is hashed from its raw text, and nothing is reported as uncovered.
        return Result<Covered>::ok({kwo_skill::compute_skill_md_hash(source), ""});
    }
    auto doc = kind == SignedInput::JsonIr ? read_json_ir(source) : parse_document(source);
    if (!doc.is_ok()) return Result<Covered>::err(std::move(doc.error()));
    auto skill = find_skill(doc.value());
    if (!skill.is_ok()) return Result<Covered>::err(std::move(skill.error()));
    const Block& block = *skill.value();
    // Legacy mode uses compute_skill_hash, and otherwise the full-form hash; not_covered is filled
    // either way.
    return Result<Covered>::ok({legacy ? kwo_skill::compute_skill_hash(block)
                                       : kwo_skill::compute_skill_full_hash(block),
                                not_covered_in(doc.value())});
}

template <class T>
Result<T> key_result(kwo_core::Result<T, std::string> result) {
    if (result.is_ok()) return Result<T>::ok(std::move(result.value()));
    return fail<T>(ErrorKind::Key, std::move(result.error()));
}

}  // namespace

Result<std::string> hash_skill_full(std::string_view source) {
    return with_skill(source, [](const Block& skill) {
        return Result<std::string>::ok(kwo_skill::compute_skill_full_hash(skill));
    });
}

Result<std::string> sign_skill_full(std::string_view source, std::string_view private_key) {
    return with_skill(source, [&](const Block& skill) {
        return key_result(kwo_skill::sign_skill_full(skill, private_key));
    });
}

Result<bool> verify_skill_full(std::string_view source, std::string_view signature,
                               std::string_view public_key) {
    return with_skill(source, [&](const Block& skill) {
        return key_result(kwo_skill::verify_skill_full(skill, signature, public_key));
    });
}

Result<std::unique_ptr<kwo_skill::PrivateKey>> read_private_key(std::string_view text) {
    return key_result(kwo_skill::read_private_key(text));
}

Result<kwo_skill::PublicKey> read_public_key(std::string_view text) {
    return key_result(kwo_skill::read_public_key(text));
}

kwo_skill::KeyFileTexts generate_key_files() { return kwo_skill::generate_key_files(); }

SignedInput signed_input_of_file(std::string_view name) {
    if (name.ends_with(".json")) return SignedInput::JsonIr;
    // Any .md name counts as a SKILL.md input, not only SKILL.md itself; .json is tested first,
    // and everything else is KWO source.
    if (name == "SKILL.md" || name.ends_with(".md")) return SignedInput::SkillMd;
    return SignedInput::Kwo;
}

Result<std::string> sign_file(SignedInput kind, std::string_view source,
                              const kwo_skill::PrivateKey& key, std::string_view file_name,
                              long long unix_time, bool legacy) {
    auto content = covered(kind, source, legacy);
    if (!content.is_ok()) return Result<std::string>::err(std::move(content.error()));
    const std::string& hash = content.value().hash;
    if (legacy) {
        // Legacy output is just the Base64 of the signature bytes over the hash plus a newline,
        // with no file name or time inside.
        auto signature = kwo_skill::sign_bytes(key.seed.bytes.data(), hash);
        return Result<std::string>::ok(
            kwo_skill::base64_encode(signature.data(), signature.size()) + "\n");
    }
    // The full form embeds a trusted comment made from file_name and unix_time.
    return Result<std::string>::ok(kwo_skill::sign_to_file(
        hash, key, kwo_skill::make_trusted_comment(file_name, unix_time)));
}

Result<FileCheck> verify_file(SignedInput kind, std::string_view source,
                              std::string_view signature_text, const kwo_skill::PublicKey& key,
                              bool legacy) {
    auto content = covered(kind, source, legacy);
    if (!content.is_ok()) return Result<FileCheck>::err(std::move(content.error()));
    FileCheck check;
    // not_covered is kept on both paths so the caller can report what the signature leaves out,
    // even when the signature is valid.
    check.not_covered = std::move(content.value().not_covered);
    if (legacy) {
        auto valid = kwo_skill::verify_legacy_signature(content.value().hash, signature_text, key);
        if (!valid.is_ok()) return fail<FileCheck>(ErrorKind::Signature, std::move(valid.error()));
        check.verdict.valid = valid.value();
        return Result<FileCheck>::ok(std::move(check));
    }
    auto verdict = kwo_skill::verify_signature_file(content.value().hash, signature_text, key);
    if (!verdict.is_ok()) {
        // When full-form verification fails on a file that is a bare Base64 signature, the message
        // points the user to --legacy.
        const bool bare =
            kwo_skill::seal_file_kind(signature_text) == kwo_skill::SealFileKind::LegacyBase64;
        return fail<FileCheck>(ErrorKind::Signature,
                               verdict.error() + (bare ? "; check it with --legacy" : ""));
    }
    check.verdict = std::move(verdict.value());
    return Result<FileCheck>::ok(std::move(check));
}

}  // namespace kwo_api
