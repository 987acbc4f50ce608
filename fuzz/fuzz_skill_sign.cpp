// Base64 decoding, and signing and verification of the first skill of a document.
// Input: a key line, a signature line, then the KWO source.
#include <variant>

#include "fuzz_input.hpp"
#include "kwo_skill/base64.hpp"
#include "kwo_skill/sign.hpp"
#include "kwo_parser/parse.hpp"

namespace {

const kwo_core::Block* first_skill(const kwo_core::Document& doc) {
    for (const kwo_core::Block& block : doc.blocks) {
        auto* skill = std::get_if<kwo_core::SkillBlock>(&block.kind);
        if (skill && skill->skill_type == kwo_core::SkillBlockType::Skill) return &block;
    }
    return nullptr;
}

// Whatever decodes encodes back to the same text: the decoder takes only canonical Base64.
void check_base64(std::string_view text) {
    auto decoded = kwo_skill::base64_decode(text);
    if (!decoded.is_ok()) return;
    const auto& bytes = decoded.value();
    kwo_fuzz::require(kwo_skill::base64_encode(bytes.data(), bytes.size()) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = kwo_fuzz::as_text(data, size);
    std::string_view key = kwo_fuzz::take_line(rest);
    std::string_view signature = kwo_fuzz::take_line(rest);
    check_base64(key);
    check_base64(signature);
    auto parsed = kwo_parser::parse(rest);
    if (!parsed.is_ok()) return 0;
    const kwo_core::Block* skill = first_skill(parsed.value());
    if (!skill) return 0;
    kwo_skill::verify_skill(*skill, signature, key);
    auto signed_with_key = kwo_skill::sign_skill(*skill, key);
    if (signed_with_key.is_ok()) check_base64(signed_with_key.value());
    return 0;
}
