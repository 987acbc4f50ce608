// keygen and key files. A private key is only ever read from or written to its
// file: it is never printed, and no message quotes it or anything decoded from it.
#include "cli_keys.hpp"

#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "cli_commands.hpp"
#include "kwo_api/signing.hpp"

namespace kwo_cli {

namespace {

// Text whose memory is overwritten when it is dropped.
struct SecretText {
    std::string text;
    SecretText() = default;
    // Copying is deleted so the secret lives in one buffer only, the one the destructor wipes.
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    // Wipes the bytes up to the current size before the string frees them.
    ~SecretText() { OPENSSL_cleanse(text.data(), text.size()); }
};

constexpr mode_t kPrivateKeyMode = 0600;
constexpr mode_t kPublicKeyMode = 0644;
constexpr mode_t kKeyFolderMode = 0700;
// Mask of the group and others permission bits. Any of them set in a private key's mode makes the
// key refused; for example, 0644 & 0077 = 0044.
constexpr mode_t kGroupOrOthers = 0077;

// Returns true after printing why when the path exists, so callers can chain it in a condition.
bool refuse_existing(const std::string& path) {
    if (!path_exists(path)) return false;
    print_error(path + ": already exists (use --force to replace it)");
    return true;
}

// With force an existing file is replaced atomically; otherwise the key goes through
// write_new_file with the given mode.
bool write_key(const std::string& path, const std::string& text, mode_t mode, bool force) {
    std::string error;
    bool ok = force ? write_file_atomically(path, text, error, mode, true)
                    : write_new_file(path, text, mode, error);
    if (!ok) print_error(error);
    return ok;
}

// Gives the part before the last slash, so "keys/id" gives "keys"; a bare name gives an empty
// folder.
std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string mode_text(mode_t mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

}  // namespace

int run_keygen(const Options& options) {
    const std::string& private_path = options.inputs[0];
    const std::string public_path = private_path + ".pub";
    // Standard input, a path ending in a slash or an existing folder cannot name the private key
    // file, and the public path is derived from it.
    if (private_path == "-" || private_path.ends_with("/") || is_directory(private_path)) {
        print_error(private_path + ": a key file is needed here");
        return kExitError;
    }
    // Both paths are checked before anything is written, so a refusal leaves the disk untouched.
    if (!options.force && (refuse_existing(private_path) || refuse_existing(public_path)))
        return kExitError;
    std::string error;
    if (!make_directories(folder_of(private_path), kKeyFolderMode, error)) {
        print_error(error);
        return kExitError;
    }
    auto files = kwo_api::generate_key_files();
    SecretText private_text;
    // The private text moves into the wiped holder, and the generated pair is left holding an
    // empty string in its place.
    private_text.text.swap(files.private_text);
    if (!write_key(private_path, private_text.text, kPrivateKeyMode, options.force))
        return kExitError;
    if (!write_key(public_path, files.public_text, kPublicKeyMode, options.force)) {
        // Without force the private file was newly created by this run, so it is removed rather
        // than left without its public half.
        if (!options.force) ::unlink(private_path.c_str());
        return kExitError;
    }
    // Only the public key is ever printed.
    return write_stdout(files.public_text) ? kExitOk : kExitError;
}

std::unique_ptr<kwo_skill::PrivateKey> load_private_key(const std::string& path) {
    SecretText text;
    mode_t mode = 0;
    std::string error;
    auto data = read_small_file(path, mode, error);
    if (!data) {
        print_error(error);
        return nullptr;
    }
    text.text.swap(*data);
    // A bare Base64 key named like a public key file is one.
    if (path.ends_with(".pub") &&
        kwo_skill::seal_file_kind(text.text) == kwo_skill::SealFileKind::LegacyBase64) {
        print_error(path + ": a public key, not a private key");
        return nullptr;
    }
    auto key = kwo_api::read_private_key(text.text);
    if (!key.is_ok()) {
        print_error(path + ": " + key.error().message);
        return nullptr;
    }
    // The permission check comes after decoding, so a file that is not a valid key is reported as
    // such even when its mode is too open.
    if (mode & kGroupOrOthers) {
        print_error(path + ": private key permissions " + mode_text(mode) +
                    " are too open (group or others may read it); run chmod 600 " + path);
        return nullptr;
    }
    return std::move(key.value());
}

std::optional<kwo_skill::PublicKey> load_public_key(const std::string& path) {
    std::string error;
    auto data = read_small_file(path, error);
    if (!data) {
        print_error(error);
        return std::nullopt;
    }
    // A bare Base64 key beside its own .pub file is the private half of the pair.
    const bool bare = kwo_skill::seal_file_kind(*data) == kwo_skill::SealFileKind::LegacyBase64;
    auto key = kwo_api::read_public_key(*data);
    // This runs before any of the error returns below; only the decoded result and the bare flag
    // are kept.
    OPENSSL_cleanse(data->data(), data->size());  // it may be a private key given by mistake
    // A bare Base64 file is taken for a private key only when its name lacks .pub and a sibling
    // PATH.pub exists; otherwise the reader's result decides.
    if (bare && !path.ends_with(".pub") && path_exists(path + ".pub")) {
        print_error(path + ": a private key (its public key is " + path + ".pub), not a public key");
        return std::nullopt;
    }
    if (!key.is_ok()) {
        print_error(path + ": " + key.error().message);
        return std::nullopt;
    }
    return std::move(key.value());
}

}  // namespace kwo_cli
