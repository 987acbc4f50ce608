// The Agent Skills guidance for a skill's name, description and length, for the first
// @skill of KWO source and for the front matter of a SKILL.md.
#include "../kwo_core/unicode.hpp"
#include "../kwo_parser/source_lines.hpp"
#include "rule_context.hpp"

namespace kwo_check {

namespace {

using kwo_core::Span;

// Limits that judge enforces. The name limit counts bytes, because valid_name compares size(). The
// description limit counts code points, using char_count. The body limit counts lines, using
// split_lines.
constexpr std::size_t kMaxNameChars = 64;
constexpr std::size_t kMaxDescriptionChars = 1024;
constexpr std::size_t kMaxBodyLines = 500;

// A name passes only when it has 1 to 64 bytes and every byte is a lower-case ASCII letter, digit
// or hyphen. Any byte of a multi-byte character fails, so a passing name has as many characters as
// bytes. Hyphen position is not checked: "-a" and "a--b" both pass.
bool valid_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameChars) return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each code point counts
// once in well-formed UTF-8. For example, "é" (0xC3 0xA9) counts 1 and "ab" counts 2.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// What a skill says about itself, and where it says it.
struct SkillFacts {
    // The optionals tell an absent field apart from a present one; judge treats an empty name like
    // an absent one.
    std::optional<std::string> name;
    Span name_at;
    std::optional<std::string> description;
    Span description_at;
    Span skill_at;  // where findings about a missing field go
    // The line count of the body; it is judged against kMaxBodyLines.
    std::size_t body_lines = 0;
    Span body_at;
};

// Each of the three checks reports at most one finding. A missing name or description takes
// precedence over its format or length check, so an empty name never also gets SkillNameFormat.
// Each finding takes its severity from the rule table.
void judge(const SkillFacts& facts, std::vector<Finding>& out) {
    auto report = [&out](Rule rule, Span span, std::string message) {
        out.push_back({rule, rule_info(rule).severity, std::move(message), span});
    };
    if (!facts.name || facts.name->empty()) {
        report(Rule::SkillMissingName, facts.skill_at, "Skill has no name");
    } else if (!valid_name(*facts.name)) {
        report(Rule::SkillNameFormat, facts.name_at,
               "Skill name '" + *facts.name + "' is not 1 to 64 lower-case letters, digits and hyphens");
    }
    // A description that is only white space counts as missing.
    if (!facts.description || kwo_core::is_blank(*facts.description)) {
        report(Rule::SkillMissingDescription, facts.skill_at, "Skill has no description");
    } else if (std::size_t n = char_count(*facts.description); n > kMaxDescriptionChars) {
        report(Rule::SkillDescriptionTooLong, facts.description_at,
               "Skill description has " + std::to_string(n) + " characters; at most 1024 are read");
    }
    // The threshold is strict: 501 lines is reported, 500 is not.
    if (facts.body_lines > kMaxBodyLines) {
        report(Rule::SkillBodyTooLong, facts.body_at,
               "Skill body has " + std::to_string(facts.body_lines) + " lines; keep it under 500");
    }
}

// Strips one pair of matching outer quotes. "'abc'" becomes abc, while "\"abc'" and a lone quote
// character stay unchanged.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A front matter value: on its line, or, after a block marker (| or >) or nothing, the
// indented lines below it joined with spaces.
std::string front_matter_value(const kwo_parser::Lines& lines, std::size_t& i, std::size_t end,
                               std::string_view inline_value) {
    // A value on the key's line is returned unquoted. Otherwise the continuation lines are read,
    // and i is advanced past each one so the caller's loop skips them. Reading stops at an empty
    // line, at a line not starting with white space, or at end. For example, "description: >"
    // followed by "  first" and "  second" gives "first second". Both markers join with spaces.
    std::string_view marker = kwo_core::trim(inline_value);
    if (!marker.empty() && marker.front() != '|' && marker.front() != '>') return std::string(unquoted(marker));
    std::string value;
    while (i + 1 < end && !lines[i + 1].text.empty() &&
           kwo_core::is_white_space(static_cast<unsigned char>(lines[i + 1].text.front()))) {
        ++i;
        if (!value.empty()) value += ' ';
        value += kwo_core::trim(lines[i].text);
    }
    return value;
}

}  // namespace

// Only the first Skill-type block in the top-level block list is judged; nested blocks are not
// searched.
void run_skill_rules(const RuleContext& context) {
    const kwo_core::Block* skill_block = nullptr;
    for (const kwo_core::Block& block : context.doc.blocks) {
        auto* skill = std::get_if<kwo_core::SkillBlock>(&block.kind);
        if (skill && skill->skill_type == kwo_core::SkillBlockType::Skill) {
            skill_block = &block;
            break;
        }
    }
    if (!skill_block) return;
    const auto& skill = std::get<kwo_core::SkillBlock>(skill_block->kind);
    const Span span = context.source_span(skill_block);
    const Span head = context.head(span);
    SkillFacts facts;
    // The third argument of find_in is the span returned when the text is not found
    // (check_references relies on this with {0, 0}). So a finding lands on the head line at worst.
    facts.skill_at = context.find_in(head, "@skill", head);
    if (auto name = skill.attrs.get("name")) {
        facts.name = std::string(*name);
        facts.name_at = context.find_in(head, "name=", head);
    }
    if (auto description = skill.attrs.get("description")) {
        facts.description = std::string(*description);
        facts.description_at = context.find_in(head, "description=", head);
    }
    // The body counted here is the block's whole source span, including its head line.
    std::string_view body = context.text.substr(span.start, span.end - span.start);
    facts.body_lines = kwo_parser::split_lines(body).size();
    facts.body_at = head;
    judge(facts, context.out);
}

// Front matter is read only when the first line, with trailing white space trimmed, is exactly
// "---". It ends at the next line beginning with "---", or at the end of the text if there is
// none. A key matches only at column 0, and a later repeat of a key overrides the earlier one.
void run_skill_md_rules(std::string_view text, std::vector<Finding>& out) {
    const kwo_parser::Lines lines = kwo_parser::split_lines(text);
    SkillFacts facts;
    facts.skill_at = {0, lines.front().end()};
    std::size_t body_start = 0;
    if (kwo_core::trim_end(lines.front().text) == "---") {
        std::size_t close = 1;
        while (close < lines.size() && !kwo_parser::begins_with(lines[close].text, "---")) ++close;
        for (std::size_t i = 1; i < close; ++i) {
            std::string_view line = lines[i].text;
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view key = line.substr(0, colon);
            Span at{lines[i].start, lines[i].end()};
            if (key == "name") {
                facts.name_at = at;
                facts.name = front_matter_value(lines, i, close, line.substr(colon + 1));
            } else if (key == "description") {
                facts.description_at = at;
                facts.description = front_matter_value(lines, i, close, line.substr(colon + 1));
            }
        }
        // The body starts after the closing line. The min keeps unclosed front matter from going
        // past the end, which leaves a body of zero lines.
        body_start = std::min(close + 1, lines.size());
    }
    // For example, 10 lines with the closing "---" at index 3 give body_start 4 and 6 body lines.
    facts.body_lines = lines.size() - body_start;
    // When the body is empty, body_at keeps its default value.
    if (body_start < lines.size()) facts.body_at = {lines[body_start].start, lines[body_start].end()};
    judge(facts, out);
}

}  // namespace kwo_check
