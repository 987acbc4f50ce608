// keygen, sign and verify. A private key is only ever read from or written to its
// file: it is never printed, and no message quotes it or anything decoded from it.
#include <openssl/crypto.h>
#include <unistd.h>

#include <memory>

#include "cli_commands.hpp"
#include "kwo_api/api.hpp"
#include "kwo_core/unicode.hpp"

namespace kwo_cli {

namespace {

// Key text whose memory is overwritten when it is dropped.
struct SecretText {
    std::string text;
    SecretText() = default;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { OPENSSL_cleanse(text.data(), text.size()); }
};

constexpr mode_t kPrivateKeyMode = 0600;
constexpr mode_t kPublicKeyMode = 0644;

// A key or signature file holds the Base64 text and perhaps a final line feed.
std::optional<std::string> read_base64_file(const std::string& path) {
    std::string error;
    auto data = read_small_file(path, error);
    if (!data) {
        print_error(error);
        return std::nullopt;
    }
    std::string text(kwo_core::trim(*data));
    OPENSSL_cleanse(data->data(), data->size());
    return text;
}

bool refuse_existing(const std::string& path) {
    if (!path_exists(path)) return false;
    print_error(path + ": already exists (use --force to replace it)");
    return true;
}

bool write_key(const std::string& path, const std::string& text, mode_t mode, bool force) {
    std::string error;
    bool ok = force ? write_file_atomically(path, text, error, mode, true)
                    : write_new_file(path, text, mode, error);
    if (!ok) print_error(error);
    return ok;
}

}  // namespace

int run_keygen(const Options& options) {
    const std::string& private_path = options.inputs[0];
    const std::string public_path = private_path + ".pub";
    if (private_path == "-" || is_directory(private_path)) {
        print_error(private_path + ": a key file is needed here");
        return kExitError;
    }
    if (!options.force && (refuse_existing(private_path) || refuse_existing(public_path)))
        return kExitError;
    auto [private_key, public_key] = kwo_api::generate_keypair();
    SecretText private_file;  // the key and its line feed, built without a stray copy
    private_file.text.reserve(private_key.size() + 1);
    private_file.text.append(private_key).append("\n");
    OPENSSL_cleanse(private_key.data(), private_key.size());
    if (!write_key(private_path, private_file.text, kPrivateKeyMode, options.force))
        return kExitError;
    if (!write_key(public_path, public_key + "\n", kPublicKeyMode, options.force)) {
        if (!options.force) ::unlink(private_path.c_str());
        return kExitError;
    }
    return write_stdout(public_key + "\n") ? kExitOk : kExitError;
}

std::optional<Work> signing_work(const Options& options) {
    auto key = std::make_shared<SecretText>();
    auto text = read_base64_file(*options.key);
    if (!text) return std::nullopt;
    key->text = std::move(*text);
    const std::string key_path = *options.key;
    Work work = [key, key_path](std::size_t, const Input&, const std::string& source) -> Outcome {
        auto signature = kwo_api::sign_skill(source, key->text);
        if (signature.is_ok()) return {std::move(signature.value()), ""};
        // The library's message on a bad key would describe the key.
        if (signature.error().kind == kwo_api::ErrorKind::Key)
            return {"", "cannot sign: " + key_path +
                            " is not an Ed25519 private key (Base64 of a 32-byte seed)"};
        return {"", std::move(signature.error().message)};
    };
    return work;
}

int run_verify(const Options& options) {
    auto signature = read_base64_file(*options.signature);
    auto public_key = signature ? read_base64_file(*options.key) : std::nullopt;
    if (!public_key) return kExitError;
    auto inputs = gather_inputs(options, is_kwo_file, "*.kwo");
    if (!inputs) return kExitError;
    if (inputs->size() != 1) {
        print_error("verify checks one file; " + options.inputs[0] + " holds several");
        return kExitError;
    }
    bool valid = false;
    auto check = [&](std::size_t, const Input&, const std::string& source) -> Outcome {
        auto verdict = kwo_api::verify_skill(source, *signature, *public_key);
        if (!verdict.is_ok()) return {"", std::move(verdict.error().message)};
        valid = verdict.value();
        return {};
    };
    if (!process_inputs(options, *inputs, check)) return kExitError;
    const std::string line = (*inputs)[0].display + (valid ? ": valid signature\n" : ": invalid signature\n");
    if (!write_stdout(line)) return kExitError;
    return valid ? kExitOk : kExitCheckFailed;
}

}  // namespace kwo_cli
