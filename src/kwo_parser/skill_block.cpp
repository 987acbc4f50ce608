// Skill blocks. A leaf runs to the next line that begins with "@" after indentation;
// the three containers (skill, scenario, artifact_skill) hold nested skill blocks and
// end at a closing line "@/name". Inside any skill block every line that is not a
// skill directive or a closing line is plain text.
#include "../kwo_core/type_table.hpp"
#include "../kwo_core/unicode.hpp"
#include "block.hpp"
#include "directive_line.hpp"

namespace kwo_parser {

using kwo_core::SkillBlockType;
using kwo_core::trim;
using kwo_core::trim_start;

namespace {

// The name a container's closing line must carry; empty for leaves.
std::string_view closing_name(SkillBlockType type) {
    const auto& row = kwo_core::row_of(type);
    return row.container ? row.source : std::string_view{};
}

}  // namespace

kwo_core::Block BlockParser::parse_skill_block(SkillBlockType type, kwo_core::Attrs attrs,
                                               std::string_view text, std::uint64_t start) {
    kwo_core::Block block;
    read_skill_block(block, type, attrs, text, start);
    return block;
}

void BlockParser::read_skill_block(kwo_core::Block& into, SkillBlockType type, kwo_core::Attrs& attrs,
                                   std::string_view text, std::uint64_t start) {
    auto& block = into.kind.emplace<kwo_core::SkillBlock>();
    block.skill_type = type;
    block.attrs = std::move(attrs);
    block.title = parse_optional_title(text);
    Borrowed<std::vector<std::string_view>> text_lines(scratch_.pieces);
    // Only the block's own lines move its end; a block that owns none has an empty span.
    std::uint64_t end = start;
    if (!closing_name(type).empty()) {
        // Children gather on a spare list, then take one list of their number.
        Borrowed<kwo_core::Blocks> children(scratch_.blocks);
        while (!at_end() && read_container_line(type, *children, *text_lines, end)) {}
        block.children = exact_copy_of(*children);
    } else {
        while (!at_end() && !begins_with(trim_start(line().text), "@")) read_text_line(*text_lines, end);
    }
    // One line is read where it stands; more are joined with line feeds.
    if (text_lines->size() == 1) {
        block.content = parse_inline((*text_lines)[0]);
    } else if (!text_lines->empty()) {
        scratch_.joined.clear();
        append_joined(scratch_.joined, *text_lines, '\n');
        block.content = parse_inline(scratch_.joined);
    }
    into.span = kwo_core::Span{start, end};
}

// Reads the line at the position into a container; false when the container ends there.
bool BlockParser::read_container_line(SkillBlockType type, kwo_core::Blocks& children,
                                      std::vector<std::string_view>& text_lines, std::uint64_t& end) {
    std::string_view head = trim_start(line().text);
    if (begins_with(head, "@/")) {
        // Any closing line ends the container; only its own is consumed. A closing line
        // for an enclosing container thus also ends those nested inside it.
        if (trim(head).substr(2) == closing_name(type)) {
            end = line().end();
            ++pos_;
        }
        return false;
    }
    if (!begins_with(head, "@") || !read_nested_skill_block(head, children)) read_text_line(text_lines, end);
    return true;
}

// A skill directive inside a container opens a child; false for any other directive
// line, and for every one past the nesting budget: those stay text lines.
bool BlockParser::read_nested_skill_block(std::string_view head, kwo_core::Blocks& children) {
    auto type = is_skill_block_type(read_directive_name(head));
    if (!type) return false;
    NestingLevel level(nesting_);
    if (!level) return false;
    DirectiveLine directive = read_directive_line(head);
    std::uint64_t start = line().start;
    ++pos_;
    read_skill_block(children.emplace_back(), *type, directive.attrs, directive.text, start);
    return true;
}

// Other directives mean nothing inside a skill block: they are text lines too.
void BlockParser::read_text_line(std::vector<std::string_view>& text_lines, std::uint64_t& end) {
    std::string_view text = trim(line().text);
    end = line().end();
    ++pos_;
    if (!text.empty()) text_lines.push_back(text);
}

}  // namespace kwo_parser
