#include "hash.hpp"

#include <openssl/evp.h>

#include <stdexcept>
#include <variant>
#include <vector>

#include "../kwo_core/unicode.hpp"
#include "inline_walk.hpp"

namespace kwo_skill {

namespace {

using kwo_core::Block;
using kwo_core::Inline;
using kwo_core::Inlines;
using kwo_core::SkillBlock;

// Canonical text: code verbatim, a link's text then its url, an image's alt then
// its src, all with nothing between.
struct CanonicalStyle : TextStyleBase {
    using TextStyleBase::open;
    const Inlines* open(std::string& out, const kwo_core::InlineCode& n) const { out += n.code; return nullptr; }
    const Inlines* open(std::string&, const kwo_core::Link& n) const { return &n.text; }
    const Inlines* open(std::string& out, const kwo_core::Image& n) const {
        out += n.alt;
        out += n.src;
        return nullptr;
    }
    void close(std::string& out, const kwo_core::Link& n) const { out += n.url; }
};

void append_canonical_inlines(std::string& text, const Inlines& inlines) {
    walk_inlines(text, inlines, CanonicalStyle{});
}

// The type word, the attribute pairs but "hash", a line feed and the content.
void append_skill_head(std::string& text, const SkillBlock& skill) {
    text += kwo_core::skill_block_type_name(skill.skill_type);
    for (const auto& [key, value] : skill.attrs.pairs) {
        if (key == "hash") continue;
        text += ' ';
        text += key;
        text += '=';
        text += value;
    }
    text += '\n';
    append_canonical_inlines(text, skill.content);
}

// Appends a line feed and the canonical text of each child, depth first, with an
// explicit stack: skill trees may nest deeper than the call stack allows.
void append_children(std::string& text, const SkillBlock& parent) {
    struct Frame {
        const Block* next;
        const Block* end;
    };
    std::vector<Frame> stack{{parent.children.data(), parent.children.data() + parent.children.size()}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.end) {
            stack.pop_back();
            continue;
        }
        const Block& child = *top.next++;
        text += '\n';
        if (auto* skill = std::get_if<SkillBlock>(&child.kind)) {
            append_skill_head(text, *skill);
            stack.push_back({skill->children.data(), skill->children.data() + skill->children.size()});
        }
    }
}

// CRLF becomes LF, in place.
void fold_crlf(std::string& text) {
    std::size_t write = 0;
    for (std::size_t read = 0; read < text.size(); ++read) {
        if (text[read] == '\r' && read + 1 < text.size() && text[read + 1] == '\n') continue;
        text[write++] = text[read];
    }
    text.resize(write);
}

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 digest failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "sha256:";
    out.reserve(7 + 2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

}  // namespace

std::string compute_skill_hash(const Block& block) {
    std::string text;
    if (auto* skill = std::get_if<SkillBlock>(&block.kind)) {
        append_canonical_inlines(text, skill->content);
        append_children(text, *skill);
    }
    fold_crlf(text);
    return sha256_hex(kwo_core::trim(text));
}

}  // namespace kwo_skill
