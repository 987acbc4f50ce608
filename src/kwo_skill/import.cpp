#include "import.hpp"

#include <optional>
#include <utility>

#include "../kwo_core/unicode.hpp"

namespace kwo_skill {

namespace {

using kwo_core::Block;
using kwo_core::Blocks;
using kwo_core::Inlines;
using kwo_core::SkillBlock;
using kwo_core::SkillBlockType;
using kwo_core::StringMap;
using kwo_core::trim;

// One level-2 section of the body.
struct MdSection {
    std::string_view heading;
    std::string content;
};

struct MdBody {
    std::optional<std::string_view> title;
    std::string preamble;
    std::vector<MdSection> sections;
};

// Calls `each` with every line: split at line feeds, a carriage return before a
// line feed dropped with it, no extra empty line after a final line feed.
template <class F>
void for_each_line(std::string_view text, F&& each) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        each(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::string_view skip_line_breaks(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && (text[n] == '\r' || text[n] == '\n')) ++n;
    return text.substr(n);
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Splits off the front matter. It must open the text (after white space) with
// "---" and end at the next line that starts with "---"; otherwise the whole
// source is body. Returns the body.
std::string_view read_front_matter(std::string_view source, StringMap& entries) {
    std::string_view rest = kwo_core::trim_start(source);
    if (!starts_with(rest, "---")) return source;
    rest = skip_line_breaks(rest.substr(3));
    std::size_t close = rest.find("\n---");
    if (close == std::string_view::npos) return source;
    for_each_line(rest.substr(0, close), [&](std::string_view line) {
        line = trim(line);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        entries.insert_or_assign(std::string(trim(line.substr(0, colon))),
                                 std::string(trim(line.substr(colon + 1))));
    });
    return skip_line_breaks(rest.substr(close + 4));
}

MdBody read_body(std::string_view body) {
    MdBody out;
    std::string* text = &out.preamble;
    for_each_line(body, [&](std::string_view line) {
        std::string_view trimmed = trim(line);
        if (starts_with(trimmed, "## ")) {
            out.sections.push_back({trim(trimmed.substr(3)), {}});
            text = &out.sections.back().content;
        } else if (starts_with(trimmed, "# ") && !out.title && out.sections.empty()) {
            out.title = trim(trimmed.substr(2));
        } else {
            *text += line;
            *text += '\n';
        }
    });
    return out;
}

// Trims in place without a second buffer.
void trim_text(std::string& text) {
    std::string_view kept = trim(text);
    std::size_t start = static_cast<std::size_t>(kept.data() - text.data());
    std::size_t size = kept.size();
    text.erase(0, start);
    text.resize(size);
}

Inlines text_inlines(std::string text) {
    Inlines inlines;
    inlines.emplace_back(kwo_core::Text{std::move(text)});
    return inlines;
}

Block skill_block(SkillBlockType type, StringMap pairs, std::optional<Inlines> title, Inlines content) {
    SkillBlock skill;
    skill.skill_type = type;
    skill.attrs.pairs = std::move(pairs);
    skill.title = std::move(title);
    skill.content = std::move(content);
    return Block(kwo_core::BlockKind(std::move(skill)), kwo_core::Span{0, 0});
}

struct HeadingEntry {
    std::string_view heading;
    SkillBlockType type;
    int grade;
};

constexpr HeadingEntry kHeadings[] = {
    {"steps", SkillBlockType::Step, 0},
    {"procedure", SkillBlockType::Step, 0},
    {"checklist", SkillBlockType::Step, 0},
    {"instructions", SkillBlockType::Step, 0},
    {"verify", SkillBlockType::Verify, 0},
    {"testing", SkillBlockType::Verify, 0},
    {"verification", SkillBlockType::Verify, 0},
    {"requirements", SkillBlockType::Precondition, 0},
    {"prerequisites", SkillBlockType::Precondition, 0},
    {"preconditions", SkillBlockType::Precondition, 0},
    {"usage", SkillBlockType::Example, 0},
    {"examples", SkillBlockType::Example, 0},
    {"tools", SkillBlockType::Tool, 1},
    {"commands", SkillBlockType::Tool, 1},
    {"output", SkillBlockType::OutputContract, 1},
    {"expected output", SkillBlockType::OutputContract, 1},
    {"fallback", SkillBlockType::Fallback, 1},
    {"recovery", SkillBlockType::Fallback, 1},
    {"red flags", SkillBlockType::RedFlag, 1},
    {"anti-patterns", SkillBlockType::RedFlag, 1},
    {"common mistakes", SkillBlockType::RedFlag, 1},
    {"choose", SkillBlockType::Decision, 2},
    {"options", SkillBlockType::Decision, 2},
    {"decision", SkillBlockType::Decision, 2},
};

const HeadingEntry* find_heading(std::string_view heading) {
    std::string key = kwo_core::to_lower(heading);
    std::string_view wanted = trim(key);
    for (const HeadingEntry& entry : kHeadings)
        if (entry.heading == wanted) return &entry;
    return nullptr;
}

// The text after "N. " when the line starts with ASCII digits and then ". ".
std::optional<std::string_view> numbered_step_text(std::string_view line) {
    std::size_t mark = line.find(". ");
    if (mark == 0 || mark == std::string_view::npos) return std::nullopt;
    for (std::size_t i = 0; i < mark; ++i)
        if (line[i] < '0' || line[i] > '9') return std::nullopt;
    return line.substr(mark + 2);
}

// Numbered lines become steps ordered by position; without any, the whole text is
// one step.
void append_steps(Blocks& children, std::string content) {
    std::size_t count = 0;
    for_each_line(content, [&](std::string_view line) {
        auto text = numbered_step_text(trim(line));
        if (!text) return;
        children.push_back(skill_block(SkillBlockType::Step, {{"order", std::to_string(++count)}},
                                       std::nullopt, text_inlines(std::string(*text))));
    });
    if (count == 0)
        children.push_back(skill_block(SkillBlockType::Step, {{"order", "1"}}, std::nullopt,
                                       text_inlines(std::move(content))));
}

// Bullet lines ("- " or "* ") are the content when there are any; else the whole text.
Inlines section_content(std::string content) {
    if (content.empty()) return {};
    std::string bullets;
    bool any = false;
    for_each_line(content, [&](std::string_view line) {
        std::string_view trimmed = trim(line);
        if (trimmed.size() < 2 || !(starts_with(trimmed, "- ") || starts_with(trimmed, "* "))) return;
        if (any) bullets += '\n';
        bullets += trimmed.substr(2);
        any = true;
    });
    return text_inlines(any ? std::move(bullets) : std::move(content));
}

Block plain_section(std::string_view heading, std::string content) {
    kwo_core::Section section;
    section.title = text_inlines(std::string(heading));
    if (!content.empty()) {
        section.children.emplace_back(kwo_core::BlockKind(kwo_core::Paragraph{text_inlines(std::move(content))}),
                                      kwo_core::Span{0, 0});
    }
    return Block(kwo_core::BlockKind(std::move(section)), kwo_core::Span{0, 0});
}

void append_section(SkillImportResult& result, Blocks& children, MdSection& section) {
    trim_text(section.content);
    const HeadingEntry* entry = find_heading(section.heading);
    if (!entry) {
        children.push_back(plain_section(section.heading, std::move(section.content)));
        return;
    }
    result.mappings.push_back({std::string(section.heading), entry->type, entry->grade});
    if (entry->type == SkillBlockType::Step) {
        append_steps(children, std::move(section.content));
        return;
    }
    children.push_back(skill_block(entry->type, {}, text_inlines(std::string(section.heading)),
                                   section_content(std::move(section.content))));
}

}  // namespace

SkillImportResult import_skill_md(std::string_view source) {
    StringMap front_matter;
    MdBody body = read_body(read_front_matter(source, front_matter));
    trim_text(body.preamble);

    SkillImportResult result;
    SkillBlock skill;
    skill.attrs.pairs = std::move(front_matter);
    if (!skill.attrs.pairs.contains("name"))
        skill.attrs.pairs["name"] = body.title ? std::string(*body.title) : "Untitled Skill";
    if (body.title) skill.title = text_inlines(std::string(*body.title));
    if (!body.preamble.empty()) skill.content = text_inlines(std::move(body.preamble));
    for (MdSection& section : body.sections) append_section(result, skill.children, section);
    result.block = Block(kwo_core::BlockKind(std::move(skill)), kwo_core::Span{0, 0});
    return result;
}

}  // namespace kwo_skill
