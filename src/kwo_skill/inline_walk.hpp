#pragma once
// What the skill text forms (the hash's canonical text, the SKILL.md export) share: text
// and references as written, breaks as a space or a line feed, emphasis, strong and
// footnotes as their bare content. A style derives from it (with `using
// TextStyleBase::open;`) and adds `open` for code, links and images, and `close` for links.
#include <string>

#include "../kwo_core/text.hpp"

namespace kwo_skill {

struct TextStyleBase : kwo_core::InlineStyleBase {
    bool open(std::string& out, const kwo_core::Text& n) const { out += n.text; return false; }
    bool open(std::string& out, const kwo_core::Reference& n) const { out += n.target; return false; }
    bool open(std::string& out, const kwo_core::SoftBreak&) const { out += ' '; return false; }
    bool open(std::string& out, const kwo_core::HardBreak&) const { out += '\n'; return false; }
    bool open(std::string&, const kwo_core::Emphasis&) const { return true; }
    bool open(std::string&, const kwo_core::Strong&) const { return true; }
    bool open(std::string&, const kwo_core::Footnote&) const { return true; }
};

}  // namespace kwo_skill
