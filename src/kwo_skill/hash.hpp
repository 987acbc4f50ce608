#pragma once
// The content hash of a skill: "sha256:" and 64 lower-case hex digits over the
// canonical text of its content and sub-blocks. The skill's own id, title and
// attributes, and any stored "hash" attribute below it, stay out of the text.
#include <string>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

std::string compute_skill_hash(const kwo_core::Block& block);

namespace hash {

// Appends the canonical text of one inline (no markers, link text then url).
void inline_to_text(std::string& text, const kwo_core::Inline& node);
// Appends the canonical text of one sub-block: its type word, its attribute pairs
// but "hash", a line feed, its content, then each child after a line feed.
// Blocks other than skill blocks append nothing.
void normalize_child(std::string& text, const kwo_core::Block& block);

}  // namespace hash

}  // namespace kwo_skill
