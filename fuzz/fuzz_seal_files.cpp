// Key files, signature files and the full canonical form. Input: a signature file
// (up to a line holding only "%%"), then KWO source. The readers take any text
// without crashing; a signature file written for the skill verifies, and never for
// another hash string.
#include "fuzz_input.hpp"
#include "kwo_api/api.hpp"
#include "kwo_skill/full_form.hpp"
#include "kwo_skill/key_files.hpp"
#include "kwo_skill/signature_file.hpp"

namespace {

// One fixed key pair: the all-zero seed, read as a legacy key file.
const kwo_skill::PrivateKey& fixed_private_key() {
    static const auto key = std::move(
        kwo_skill::read_private_key("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=").value());
    return *key;
}

kwo_skill::PublicKey fixed_public_key() {
    kwo_skill::PublicKey key;
    key.bytes = fixed_private_key().public_key;
    key.key_id = fixed_private_key().key_id;
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view source = kwo_fuzz::as_text(data, size);
    std::size_t split = source.find("\n%%\n");
    std::string_view signature_text = source.substr(0, split);
    source.remove_prefix(split == std::string_view::npos ? source.size() : split + 4);
    kwo_skill::read_private_key(signature_text);
    kwo_skill::read_public_key(signature_text);
    kwo_skill::verify_legacy_signature("sha256:", signature_text, fixed_public_key());
    auto parsed = kwo_api::parse_document(source);
    if (!parsed.is_ok()) return 0;
    auto found = kwo_api::find_skill(parsed.value());
    if (!found.is_ok()) return 0;
    const kwo_core::Block* skill = found.value();
    const std::string hash = kwo_skill::compute_skill_full_hash(*skill);
    const std::string written = kwo_skill::sign_to_file(
        hash, fixed_private_key(), kwo_skill::make_trusted_comment(signature_text, 0));
    auto own = kwo_skill::verify_signature_file(hash, written, fixed_public_key());
    kwo_fuzz::require(own.is_ok() && own.value().valid);
    kwo_skill::verify_signature_file(hash, signature_text, fixed_public_key());
    auto other = kwo_skill::verify_signature_file(hash + "0", written, fixed_public_key());
    kwo_fuzz::require(!other.is_ok() || !other.value().valid);
    return 0;
}
