#pragma once
// Reading key files for `kwo sign` and `kwo verify`. Errors are printed as one
// line naming the file; nothing is returned then.
#include <memory>
#include <optional>
#include <string>

#include "kwo_skill/key_files.hpp"

namespace kwo_cli {

// A private key file, refused when group or others have any access to it (as ssh
// refuses such keys) or when it holds a public key.
std::unique_ptr<kwo_skill::PrivateKey> load_private_key(const std::string& path);
// A public key file, refused when it holds a private key.
std::optional<kwo_skill::PublicKey> load_public_key(const std::string& path);

}  // namespace kwo_cli
