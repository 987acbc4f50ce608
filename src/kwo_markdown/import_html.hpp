#pragma once
// Raw HTML inside Markdown, read through the HTML importer so that its text and
// structure are kept: an HTML block becomes the blocks it stands for, an inline tag
// opens or closes emphasis, strong or a link, or stands for what it holds (an
// image, a line break). Script, styles and unsafe addresses go as in any HTML import.
#include <string>
#include <string_view>

#include "../kwo_core/ast.hpp"

namespace kwo_markdown::importer {

kwo_core::Blocks html_block_content(std::string_view html);

enum class InlineTagAction { None, Open, Close, Insert };
enum class InlineTagKind { Emphasis, Strong, Link };

struct InlineTag {
    InlineTagAction action = InlineTagAction::None;
    InlineTagKind kind = InlineTagKind::Emphasis;
    std::string name;          // lower-case tag name (Open, Close)
    std::string url;           // Open of a link
    kwo_core::Inlines inlines; // Insert
};

InlineTag read_inline_tag(std::string_view html);

}  // namespace kwo_markdown::importer
