#include "export.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "../kwo_core/type_table.hpp"
#include "../kwo_core/unicode.hpp"
#include "../kwo_markdown/emitter.hpp"
#include "full_form.hpp"
#include "hash.hpp"
#include "inline_walk.hpp"
#include "section_headings.hpp"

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
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    std::uint32_t number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// The text of inlines in export form.
std::string export_text(const Inlines& inlines) {
    std::string text;
    kwo_core::append_styled_inlines(text, inlines, ExportStyle{});
    return text;
}

std::string_view first_title(const std::optional<Inlines>& title, std::string& buffer) {
    if (!title) return {};
    buffer = export_text(*title);
    return kwo_core::trim(buffer);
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
    out += compute_skill_hash(block);
    out += "\nfull_hash: ";
    out += compute_skill_full_hash(block);
    // The title heads the text when there is one; the name stays in the front matter.
    std::string buffer;
    std::string_view title = first_title(skill.title, buffer);
    out += "\n---\n\n# ";
    out += title.empty() ? name : title;
    out += "\n\n";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A line a SKILL.md reader would take for structure: a level-2 heading, or a
// numbered line at the left margin (which would start a new step).
bool reads_as_heading(std::string_view line) { return kwo_core::trim(line).starts_with("## "); }
bool reads_as_step(std::string_view line) {
    std::size_t digits = 0;
    while (digits < line.size() && is_digit(line[digits])) ++digits;
    return digits > 0 && line.substr(digits).starts_with(". ");
}

enum class LineContext { Text, Step, Code };

// Writes text line by line: outside code, a line that would read as a level-2
// heading gets a backslash in front, and inside a step a line that would start a
// new step is indented under the step's marker.
void write_lines(std::string& out, std::string_view text, LineContext context) {
    while (true) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (context != LineContext::Code && reads_as_heading(line)) out += '\\';
        else if (context == LineContext::Step && reads_as_step(line)) out += "   ";
        out += line;
        if (end == std::string_view::npos) return;
        out += '\n';
        text.remove_prefix(end + 1);
    }
}

// Template text is literal: it goes into fenced code, the fence longer than any
// backtick run inside.
void write_fenced(std::string& out, std::string_view text) {
    std::size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    std::string fence(std::max<std::size_t>(3, longest + 1), '`');
    out += fence;
    out += '\n';
    write_lines(out, text, LineContext::Code);
    out += '\n';
    out += fence;
}

// The text of a skill part followed by two line feeds, or nothing when empty.
void write_text_paragraph(std::string& out, std::string_view text, bool literal) {
    if (text.empty()) return;
    if (literal) write_fenced(out, text);
    else write_lines(out, text, LineContext::Text);
    out += "\n\n";
}

void write_step(std::string& out, const SkillBlock& step, std::uint32_t position) {
    out += std::to_string(step_order(step).value_or(position));
    out += ". ";
    std::string buffer;
    std::string_view title = first_title(step.title, buffer);
    std::string text = export_text(step.content);
    if (!title.empty()) {
        write_lines(out, title, LineContext::Step);
        if (!text.empty()) out += '\n';
    }
    write_lines(out, text, LineContext::Step);
    out += '\n';
}

// "## Heading" for a skill part: its title when the title names the same kind of
// part (a reader maps it back), else the fixed heading, with the title as the
// first line of the text.
void write_part(std::string& out, const SkillBlock& part, std::size_t level) {
    std::string buffer;
    std::string_view title = first_title(part.title, buffer);
    const HeadingEntry* entry = title.empty() ? nullptr : find_heading(title);
    bool title_heads = entry && entry->type == part.skill_type;
    out.append(level, '#');
    out += ' ';
    out += title_heads ? title : kwo_core::row_of(part.skill_type).skill_md;
    out += "\n\n";
    if (!title_heads) write_text_paragraph(out, title, false);
    write_text_paragraph(out, export_text(part.content), part.skill_type == SkillBlockType::Template);
}

// Any other block keeps its text in Markdown form.
void write_other_block(std::string& out, const Block& block) {
    kwo_core::Document doc;
    doc.blocks.push_back(block);
    std::string text = kwo_markdown::render_markdown(doc);
    std::string_view kept = kwo_core::trim_end(text);
    if (kept.empty()) return;
    out += kept;
    out += "\n\n";
}

bool is_step(const Block& block) {
    auto* sub = std::get_if<SkillBlock>(&block.kind);
    return sub && sub->skill_type == SkillBlockType::Step;
}

// Pre-order over the skill's children with an explicit stack: the skill's own
// parts as level-2 sections, the parts of containers (scenario, artifact skill)
// one level deeper, steps as numbered lines.
void write_children(std::string& out, const SkillBlock& skill) {
    struct Frame {
        const kwo_core::Blocks* blocks;
        std::size_t next;
        std::uint32_t step_position;
        std::size_t level;
    };
    std::vector<Frame> stack{{&skill.children, 0, 0, 2}};
    bool steps_heading = false;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.blocks->size()) {
            stack.pop_back();
            continue;
        }
        const Block& child = (*top.blocks)[top.next++];
        bool top_level = stack.size() == 1;
        auto* sub = std::get_if<SkillBlock>(&child.kind);
        // Text standing right before the first step goes under the steps heading.
        bool leads_steps = !sub && top.next < top.blocks->size() && is_step((*top.blocks)[top.next]);
        if (top_level && !steps_heading && (is_step(child) || leads_steps)) {
            out += "## Steps\n\n";
            steps_heading = true;
        }
        if (!sub) {
            write_other_block(out, child);
            continue;
        }
        if (sub->skill_type == SkillBlockType::Step) {
            write_step(out, *sub, ++top.step_position);
            if (!sub->children.empty()) stack.push_back({&sub->children, 0, 0, std::min<std::size_t>(top.level + 1, 6)});
            continue;
        }
        write_part(out, *sub, top.level);
        if (!sub->children.empty()) stack.push_back({&sub->children, 0, 0, std::min<std::size_t>(top.level + 1, 6)});
    }
}

}  // namespace

std::string export_skill_md(const Block& block) {
    auto* skill = std::get_if<SkillBlock>(&block.kind);
    if (!skill || skill->skill_type != SkillBlockType::Skill) return {};
    std::string out;
    write_front_matter(out, block, *skill);
    write_text_paragraph(out, export_text(skill->content), false);
    write_children(out, *skill);
    return out;
}

std::string render_skill_md(const kwo_core::Document& doc) {
    for (const Block& block : doc.blocks) {
        std::string text = export_skill_md(block);
        if (!text.empty()) return text;
    }
    return {};
}

}  // namespace kwo_skill
