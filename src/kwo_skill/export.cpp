/*
 * Renders a Skill block as SKILL.md text. export_skill_md rejects any other block kind. It then
 * writes the front matter with both hashes, the skill's own inline text as a paragraph, and its
 * skill sub-blocks. Every inline run goes through append_styled_inlines with ExportStyle, which
 * overrides only code, links and images. Children that are not skill blocks, and the children of
 * sub-blocks, are skipped.
 */
#include "export.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "../kwo_core/type_table.hpp"
#include "full_form.hpp"
#include "hash.hpp"
#include "inline_walk.hpp"

namespace kwo_skill {

namespace {

using kwo_core::Block;
using kwo_core::Inline;
using kwo_core::Inlines;
using kwo_core::SkillBlock;
using kwo_core::SkillBlockType;

// Export form: code in backticks, links and images in bracket form, nothing escaped.
struct ExportStyle : TextStyleBase {
    using TextStyleBase::open;
    using TextStyleBase::close;
    bool open(std::string& out, const kwo_core::InlineCode& n) const {
        out += '`';
        out += n.code;
        out += '`';
        return false;
    }
    // Only the opening bracket is written here; close adds "](url)" after whatever is written
    // between the two calls.
    bool open(std::string& out, const kwo_core::Link&) const {
        out += '[';
        return true;
    }
    bool open(std::string& out, const kwo_core::Image& n) const {
        kwo_core::append_markdown_image(out, n);
        return false;
    }
    void close(std::string& out, const kwo_core::Link& n) const {
        out += "](";
        out += n.url;
        out += ')';
    }
};

// "order" as an unsigned 32-bit decimal (an optional leading "+"); nothing when
// it is absent, empty, not a number or too large.
std::optional<std::uint32_t> step_order(const SkillBlock& step) {
    auto value = step.attrs.get("order");
    if (!value) return std::nullopt;
    std::string_view digits = *value;
    // from_chars takes no sign, so one leading '+' is removed here. "+007" gives 7, while "++7",
    // "-7", "7a" and "4294967296" give nothing.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    std::uint32_t number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

void write_front_matter(std::string& out, const Block& block, const SkillBlock& skill) {
    std::string_view name = skill.attrs.get("name").value_or("unnamed");
    auto description = skill.attrs.get("description");
    std::string_view version = skill.attrs.get("version").value_or("1");
    out += "---\nname: ";
    out += name;
    out += '\n';
    if (description && !description->empty()) {
        out += "description: ";
        out += *description;
        out += '\n';
    }
    out += "version: ";
    out += version;
    out += "\nhash: ";
    // Both hashes are computed from the whole block, not from the text written here.
    out += compute_skill_hash(block);
    out += "\nfull_hash: ";
    out += compute_skill_full_hash(block);
    out += "\n---\n\n# ";
    out += name;
    out += "\n\n";
}

// The export form of `content` followed by two line feeds, or nothing when empty.
void write_text_paragraph(std::string& out, const Inlines& content) {
    std::size_t before = out.size();
    kwo_core::append_styled_inlines(out, content, ExportStyle{});
    // Comparing sizes rather than inspecting the content means inlines that write nothing also
    // leave no blank lines.
    if (out.size() != before) out += "\n\n";
}

void write_children(std::string& out, const SkillBlock& skill) {
    std::uint32_t step_position = 0;
    for (const Block& child : skill.children) {
        auto* sub = std::get_if<SkillBlock>(&child.kind);
        if (!sub) continue;
        if (sub->skill_type == SkillBlockType::Step) {
            // The heading appears only before the first step; later steps continue the same
            // numbered list even when a section comes in between.
            if (++step_position == 1) out += "## Steps\n\n";
            // An explicit order takes precedence over the position among steps: orders absent,
            // "5", absent give 1, 5, 3.
            out += std::to_string(step_order(*sub).value_or(step_position));
            out += ". ";
            kwo_core::append_styled_inlines(out, sub->content, ExportStyle{});
            out += '\n';
            continue;
        }
        out += "## ";
        // Other sub-blocks take their heading from the type table's skill_md name.
        out += kwo_core::row_of(sub->skill_type).skill_md;
        out += "\n\n";
        write_text_paragraph(out, sub->content);
    }
}

}  // namespace

std::string export_skill_md(const Block& block) {
    auto* skill = std::get_if<SkillBlock>(&block.kind);
    if (!skill || skill->skill_type != SkillBlockType::Skill) return {};
    std::string out;
    write_front_matter(out, block, *skill);
    write_text_paragraph(out, skill->content);
    write_children(out, *skill);
    return out;
}

}  // namespace kwo_skill
