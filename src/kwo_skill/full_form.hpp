#pragma once
// The full canonical form of a skill, version 1: the whole skill block (every
// descendant block of any kind with its type, id, title, attributes and inline
// content, link and image addresses, code and its language, table cells, list
// items and media metadata) written as one canonical S-expression. Every string
// is length-prefixed, so text moved from one field to another changes the form.
// Attributes named "hash", "full_hash" or "signature" stay out: they hold stored
// hashes and signatures, which cannot cover themselves.
#include <string>
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_skill {

// The name of the form; also the prefix of its hash string.
inline constexpr std::string_view kFullFormName = "kwo-skill-full-v1";

// The canonical form of a block (normally the skill block). Linear in the size of
// the tree; the walk keeps its own stack, so any depth is fine.
std::string full_canonical_form(const kwo_core::Block& block);

// "kwo-skill-full-v1:sha256:" and the 64 lower-case hex digits of the SHA-256 of
// the canonical form.
std::string compute_skill_full_hash(const kwo_core::Block& block);

// Whether an attribute key stays out of the form.
bool is_stored_seal_attribute(std::string_view key);

}  // namespace kwo_skill
