// sign and verify. What a signature covers depends on the input: a KWO file or a
// JSON IR document is signed over the full form of its skill block, a SKILL.md
// file over its bytes; --legacy uses the legacy content hash of the skill block.
#include <algorithm>
#include <ctime>

#include "cli_commands.hpp"
#include "cli_keys.hpp"
#include "kwo_api/signing.hpp"

namespace kwo_cli {

namespace {

constexpr std::string_view kLegacyWarning =
    "warning: legacy signatures do not cover titles, attributes or non-skill children";

bool is_signable_file(std::string_view name) { return name.ends_with(".kwo") || name == "SKILL.md"; }

kwo_api::SignedInput signed_input_of(const Input& input) {
    return kwo_api::signed_input_of_file(file_name_of(input.path));
}

// A library error as the outcome of one input: errors about the signature file
// name that file, the others the input.
Outcome error_outcome(const kwo_api::Error& error, const std::string& signature_path) {
    if (error.kind != kwo_api::ErrorKind::Signature) return {"", error.message, false};
    return {"", signature_path + ": " + error.message, true};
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
std::string verdict_line(const Input& input, const kwo_api::FileCheck& check, bool legacy) {
    const kwo_skill::FileVerdict& v = check.verdict;
    if (legacy) return input.display + (v.valid ? ": valid" : ": invalid") + " legacy signature\n";
    if (!v.valid) return input.display + ": invalid signature (" + v.reason + ")\n";
    std::string line = input.display + ": valid signature by key " + v.key_id + " (" +
                       kwo_skill::printable_text(v.trusted_comment) + ")";
    if (!check.not_covered.empty())
        line += "; not covered: " + check.not_covered + " outside the @skill block";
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
    if (!signature) return {"", error, true};  // the error names the file
    auto check = kwo_api::verify_file(signed_input_of(input), source, *signature, c.key, c.legacy);
    if (!check.is_ok()) return error_outcome(check.error(), path);
    valid = check.value().verdict.valid;
    return {verdict_line(input, check.value(), c.legacy), ""};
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
        std::string_view name = input.path == "-" ? "<stdin>" : file_name_of(input.path);
        auto signed_text =
            kwo_api::sign_file(signed_input_of(input), source, *key, name, now, legacy);
        if (!signed_text.is_ok()) return Outcome{"", std::move(signed_text.error().message)};
        return Outcome{std::move(signed_text.value()), ""};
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
