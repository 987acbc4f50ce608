// sign and verify. What a signature covers depends on the input: a KWO file or a
// JSON IR document is signed over the full form of its skill block, a SKILL.md
// file over its bytes; --legacy uses the legacy content hash of the skill block.
#include <algorithm>
#include <ctime>
#include <variant>

#include "cli_commands.hpp"
#include "cli_keys.hpp"
#include "kwo_core/json_reader.hpp"
#include "kwo_skill/base64.hpp"
#include "kwo_skill/full_form.hpp"
#include "kwo_skill/hash.hpp"
#include "kwo_skill/signature_file.hpp"

namespace kwo_cli {

namespace {

constexpr std::string_view kLegacyWarning =
    "warning: legacy signatures do not cover titles, attributes or non-skill children";

enum class InputKind { Kwo, JsonIr, SkillMd };

InputKind input_kind(const Input& input) {
    std::string_view name = file_name_of(input.path);
    if (name.ends_with(".json")) return InputKind::JsonIr;
    if (name == "SKILL.md" || name.ends_with(".md")) return InputKind::SkillMd;
    return InputKind::Kwo;
}

bool is_signable_file(std::string_view name) { return name.ends_with(".kwo") || name == "SKILL.md"; }

// What a signature of an input covers: its hash string, and for a document, what
// stands outside the signed skill block (metadata lines, other top-level blocks).
struct Signed {
    std::string hash;
    std::string outside;  // "" when the skill block is the whole document
};

std::string counted(std::size_t count, std::string_view thing) {
    return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

std::string outside_of(const kwo_core::Document& doc) {
    std::string parts;
    if (!doc.metadata.empty()) parts = counted(doc.metadata.size(), "metadata line");
    if (doc.blocks.size() > 1) {
        if (!parts.empty()) parts += " and ";
        parts += counted(doc.blocks.size() - 1, "other top-level block");
    }
    return parts;
}

// The hash string a signature of this input covers, or nothing with `error`.
std::optional<Signed> signed_hash(const Input& input, std::string_view source, bool legacy,
                                  std::string& error) {
    const InputKind kind = input_kind(input);
    if (kind == InputKind::SkillMd) {
        if (legacy) {
            error = "legacy signatures cover KWO skills only; sign a SKILL.md without --legacy";
            return std::nullopt;
        }
        return Signed{kwo_skill::compute_skill_md_hash(source), ""};
    }
    std::optional<kwo_core::Document> doc;
    if (kind == InputKind::JsonIr) {
        auto decoded = kwo_core::read_document_json(source);
        if (!decoded.is_ok()) {
            error = "Invalid JSON IR: " + decoded.error();
            return std::nullopt;
        }
        doc = std::move(decoded.value());
    } else {
        doc = parse_source(source, error);
    }
    const kwo_core::Block* skill = doc ? take_skill_block(*doc, error) : nullptr;
    if (!skill) return std::nullopt;
    return Signed{legacy ? kwo_skill::compute_skill_hash(*skill)
                         : kwo_skill::compute_skill_full_hash(*skill),
                  outside_of(*doc)};
}

Outcome named_error(const std::string& file, const std::string& error) {
    Outcome outcome;
    outcome.error = file + ": " + error;
    outcome.error_names_file = true;
    return outcome;
}

std::string legacy_signature(const kwo_skill::PrivateKey& key, std::string_view hash) {
    auto signature = kwo_skill::sign_bytes(key.seed.bytes.data(), hash);
    return kwo_skill::base64_encode(signature.data(), signature.size()) + "\n";
}

// Signatures go beside their inputs (standard input's to standard output).
int write_beside(const std::vector<Input>& inputs, const std::vector<Outcome>& outcomes) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::string error;
        bool ok = inputs[i].path == "-"
                      ? write_stdout(outcomes[i].text)
                      : write_file_atomically(inputs[i].path + ".sig", outcomes[i].text, error);
        if (!ok) {
            print_error(error.empty() ? "standard output: cannot write" : error);
            return kExitError;
        }
    }
    return kExitOk;
}

// A valid signature says what it does not cover: text outside the skill block is
// read by an agent that is given the whole file.
std::string verdict_line(const Input& input, const kwo_skill::FileVerdict& v,
                         const std::string& outside) {
    if (!v.valid) return input.display + ": invalid signature (" + v.reason + ")\n";
    std::string line = input.display + ": valid signature by key " + v.key_id + " (" +
                       kwo_skill::printable_text(v.trusted_comment) + ")";
    if (!outside.empty()) line += "; not covered: " + outside + " outside the @skill block";
    return line + "\n";
}

// What verification needs besides the input.
struct VerifyContext {
    kwo_skill::PublicKey key;
    std::optional<std::string> signature_path;  // --signature
    bool legacy = false;
};

// Checks one input against its signature file; the verdict line is the text, and
// `valid` is set when it holds.
Outcome verify_input(const VerifyContext& c, const Input& input, const std::string& source,
                     char& valid) {
    if (!c.signature_path && input.path == "-") return {"", "standard input needs --signature FILE"};
    const std::string path = c.signature_path ? *c.signature_path : input.path + ".sig";
    std::string error;
    auto signature = read_small_file(path, error);
    if (!signature) return Outcome{"", error, true};  // the error names the file
    auto hash = signed_hash(input, source, c.legacy, error);
    if (!hash) return {"", error};
    if (c.legacy) {
        auto verdict = kwo_skill::verify_legacy_signature(hash->hash, *signature, c.key);
        if (!verdict.is_ok()) return named_error(path, verdict.error());
        valid = verdict.value();
        return {input.display + (valid ? ": valid legacy signature\n" : ": invalid legacy signature\n"),
                ""};
    }
    auto verdict = kwo_skill::verify_signature_file(hash->hash, *signature, c.key);
    if (!verdict.is_ok()) {
        const bool old = kwo_skill::seal_file_kind(*signature) == kwo_skill::SealFileKind::LegacyBase64;
        return named_error(path, verdict.error() + (old ? "; check it with --legacy" : ""));
    }
    valid = verdict.value().valid;
    return {verdict_line(input, verdict.value(), hash->outside), ""};
}

}  // namespace

int run_sign(const Options& options) {
    std::shared_ptr<kwo_skill::PrivateKey> key = load_private_key(*options.key);
    if (!key) return kExitError;
    auto inputs = gather_inputs(options, is_signable_file, "*.kwo or SKILL.md");
    if (!inputs) return kExitError;
    const long long now = static_cast<long long>(std::time(nullptr));
    const bool legacy = options.legacy;
    Work work = [key, now, legacy](std::size_t, const Input& input, const std::string& source) {
        std::string error;
        auto hash = signed_hash(input, source, legacy, error);
        if (!hash) return Outcome{"", error};
        if (legacy) return Outcome{legacy_signature(*key, hash->hash), ""};
        std::string_view name = input.path == "-" ? "<stdin>" : file_name_of(input.path);
        return Outcome{kwo_skill::sign_to_file(hash->hash, *key,
                                               kwo_skill::make_trusted_comment(name, now)), ""};
    };
    auto outcomes = process_inputs(options, *inputs, work);
    if (!outcomes) return kExitError;
    if (options.output) return write_outputs(options, *inputs, *outcomes, ".sig", false);
    return write_beside(*inputs, *outcomes);
}

int run_verify(const Options& options) {
    auto key = load_public_key(*options.key);
    if (!key) return kExitError;
    auto inputs = gather_inputs(options, is_signable_file, "*.kwo or SKILL.md");
    if (!inputs) return kExitError;
    if (options.signature && inputs->size() != 1) {
        print_error("--signature names the signature of one file; verify several files with "
                    "their PATH.sig files");
        return kExitError;
    }
    const VerifyContext context{std::move(*key), options.signature, options.legacy};
    std::vector<char> valid(inputs->size(), 0);
    auto outcomes = process_inputs(options, *inputs, [&](std::size_t i, const Input& input,
                                                         const std::string& source) {
        return verify_input(context, input, source, valid[i]);
    });
    if (!outcomes) return kExitError;
    if (options.legacy) print_error(kLegacyWarning);
    for (const Outcome& outcome : *outcomes)
        if (!write_stdout(outcome.text)) return kExitError;
    const bool all_valid = std::all_of(valid.begin(), valid.end(), [](char v) { return v != 0; });
    return all_valid ? kExitOk : kExitCheckFailed;
}

}  // namespace kwo_cli
