#include "hash.hpp"

#include <variant>

#include "../kwo_core/cursor.hpp"
#include "../kwo_core/unicode.hpp"
#include "digest.hpp"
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
    using TextStyleBase::close;
    bool open(std::string& out, const kwo_core::InlineCode& n) const { out += n.code; return false; }
    bool open(std::string&, const kwo_core::Link&) const { return true; }
    bool open(std::string& out, const kwo_core::Image& n) const {
        out += n.alt;
        out += n.src;
        return false;
    }
    void close(std::string& out, const kwo_core::Link& n) const { out += n.url; }
};

void append_canonical_inlines(std::string& text, const Inlines& inlines) {
    kwo_core::append_styled_inlines(text, inlines, CanonicalStyle{});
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

// Appends a line feed for each child, depth first, and the canonical text of each skill
// block; only skill blocks are entered.
void append_children(std::string& text, const SkillBlock& parent) {
    for (kwo_core::BlockCursor cursor(parent.children); cursor.next();) {
        if (!cursor.entering()) continue;
        text += '\n';
        auto* skill = std::get_if<SkillBlock>(&cursor.node().block->kind);
        if (skill) append_skill_head(text, *skill);
        else cursor.skip_subtree();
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

}  // namespace

std::string compute_skill_hash(const Block& block) {
    std::string text;
    if (auto* skill = std::get_if<SkillBlock>(&block.kind)) {
        append_canonical_inlines(text, skill->content);
        append_children(text, *skill);
    }
    fold_crlf(text);
    return sha256_hex("sha256:", kwo_core::trim(text));
}

}  // namespace kwo_skill
