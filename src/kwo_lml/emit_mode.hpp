#pragma once
// The LML document writer and the pieces that the bracket modes and the aggressive
// mode share.
//
// Block and inline trees are walked with the tree cursors, never by recursion, so a tree
// of any depth is written completely on a small thread stack.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../kwo_core/ast.hpp"
#include "../kwo_core/cursor.hpp"

namespace kwo_lml {

enum class Mode : int {
    Standard = 0,      // "lml": long tags, [DOC] frame
    SkillCompact = 1,  // "lml-compact": as Standard, Example skill blocks left out
    Conservative = 2,  // "lml-conservative": legend, short tags, [DOC] frame
    Moderate = 3,      // "lml-moderate": legend, short tags, "#key: value" metadata
    Aggressive = 4,    // "lml-aggressive": "@" tags, no frame, no closing tags
};

std::string emit_lml_mode(const kwo_core::Document& doc, Mode mode);

// Plain text of inlines: no markup, links as "text (url)", references as "@target".
class PlainText {
public:
    explicit PlainText(std::string& out) : out_(out) {}
    void write(const kwo_core::Inlines& inlines);
    std::string& out() { return out_; }

private:
    std::string& out_;
};

// Writes `blocks` in the aggressive mode; each block's depth is one more than that of the
// block that holds it, a top-level block's one more than `depth`.
void write_blocks_aggressive(std::string& out, kwo_core::BlockTree::Run blocks, std::size_t depth);

// "{n}. " for the item at `index` of an ordered list, "- " otherwise; then the item's
// text and a line feed.
void emit_item_line(PlainText& plain, bool ordered, std::size_t index, const kwo_core::ListItem& item);

void emit_table_rows(PlainText& plain, const kwo_core::Row& headers,
                     const std::vector<kwo_core::Row>& rows);

// A value as an attribute writes it: bare when it is not empty and holds no space,
// double quote or "]"; otherwise between double quotes, unchanged.
void emit_attr_value(std::string& out, std::string_view value);
void emit_attr_pair(std::string& out, std::string_view key, std::string_view value);
void emit_attrs(std::string& out, const kwo_core::Attrs& attrs);
void emit_media_meta_attrs(std::string& out, const kwo_core::MediaMeta& meta);
void emit_attrs_aggressive(std::string& out, const kwo_core::Attrs& attrs);
void emit_media_meta_aggressive(std::string& out, const kwo_core::MediaMeta& meta);
// The shortest decimal form that reads back as the same number: "12.5", "90" for 90.0.
void append_duration(std::string& out, double seconds);
void append_decimal(std::string& out, std::uint64_t value);

std::string_view skill_block_tag(kwo_core::SkillBlockType type);
std::string_view skill_block_tag_short(kwo_core::SkillBlockType type);
std::string_view skill_block_tag_aggressive(kwo_core::SkillBlockType type);
std::string_view semantic_block_tag(kwo_core::SemanticBlockType type);
std::string_view semantic_block_tag_short(kwo_core::SemanticBlockType type);
std::string_view semantic_block_name(kwo_core::SemanticBlockType type);
std::string_view callout_tag(kwo_core::CalloutType type);
std::string_view callout_tag_short(kwo_core::CalloutType type);

}  // namespace kwo_lml
