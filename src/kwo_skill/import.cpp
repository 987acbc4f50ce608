#include "import.hpp"

#include <optional>
#include <utility>

#include "../kwo_core/unicode.hpp"
#include "section_headings.hpp"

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

// Follows fenced code (``` or ~~~ runs of three or more): lines inside a fence are
// code, never headings or numbered steps.
class FenceTracker {
public:
    // True when the trimmed line opens, continues or closes a fence.
    bool in_fence(std::string_view trimmed) {
        std::size_t run = marker_run(trimmed);
        if (open_ == 0) {
            if (run < 3) return false;
            open_ = run;
            marker_ = trimmed.front();
            return true;
        }
        if (run >= open_ && trimmed.front() == marker_ && kwo_core::trim(trimmed.substr(run)).empty()) open_ = 0;
        return true;
    }

private:
    static std::size_t marker_run(std::string_view trimmed) {
        if (trimmed.empty() || (trimmed.front() != '`' && trimmed.front() != '~')) return 0;
        std::size_t n = trimmed.find_first_not_of(trimmed.front());
        return n == std::string_view::npos ? trimmed.size() : n;
    }

    std::size_t open_ = 0;
    char marker_ = 0;
};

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
    FenceTracker fence;
    for_each_line(body, [&](std::string_view line) {
        std::string_view trimmed = trim(line);
        if (fence.in_fence(trimmed)) {
            *text += line;
            *text += '\n';
        } else if (starts_with(trimmed, "## ")) {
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

// The text after "N. " when the line starts with ASCII digits and then ". ".
std::optional<std::string_view> numbered_step_text(std::string_view line) {
    std::size_t mark = line.find(". ");
    if (mark == 0 || mark == std::string_view::npos) return std::nullopt;
    for (std::size_t i = 0; i < mark; ++i)
        if (line[i] < '0' || line[i] > '9') return std::nullopt;
    return line.substr(mark + 2);
}

std::size_t indentation(std::string_view line) {
    std::size_t width = 0;
    for (char c : line) {
        if (c == ' ') ++width;
        else if (c == '\t') width += 4 - width % 4;
        else break;
    }
    return width;
}

void trim_end(std::string& text) {
    std::string_view kept = kwo_core::trim_end(text);
    text.resize(kept.size());
}

Block paragraph_block(std::string text) {
    return Block(kwo_core::BlockKind(kwo_core::Paragraph{text_inlines(std::move(text))}), kwo_core::Span{0, 0});
}

// Numbered lines become steps ordered by position. A numbered line indented as far
// as the first step's text (a nested list), a line inside fenced code and every
// other line belong to the step above them; the text before the first step is a
// paragraph in front of the steps. Without any numbered line the whole text is one
// step.
void append_steps(Blocks& children, std::string content) {
    std::string lead;
    std::vector<std::string> steps;
    std::optional<std::size_t> content_column;  // where the first step's text starts
    FenceTracker fence;
    for_each_line(content, [&](std::string_view line) {
        std::string_view trimmed = trim(line);
        bool code = fence.in_fence(trimmed);
        auto text = code ? std::nullopt : numbered_step_text(trimmed);
        if (text && (!content_column || indentation(line) < *content_column)) {
            if (!content_column) content_column = indentation(line) + (trimmed.size() - text->size());
            steps.emplace_back(*text);
            return;
        }
        if (steps.empty()) {
            lead += line;
            lead += '\n';
        } else {
            steps.back() += '\n';
            steps.back() += line;
        }
    });
    if (steps.empty()) {
        children.push_back(skill_block(SkillBlockType::Step, {{"order", "1"}}, std::nullopt,
                                       text_inlines(std::move(content))));
        return;
    }
    trim_text(lead);
    if (!lead.empty()) children.push_back(paragraph_block(std::move(lead)));
    std::size_t count = 0;
    for (std::string& text : steps) {
        trim_end(text);
        children.push_back(skill_block(SkillBlockType::Step, {{"order", std::to_string(++count)}},
                                       std::nullopt, text_inlines(std::move(text))));
    }
}

// The whole text, bullet markers and the lines between bullets included.
Inlines section_content(std::string content) {
    if (content.empty()) return {};
    return text_inlines(std::move(content));
}

Block plain_section(std::string_view heading, std::string content) {
    kwo_core::Section section;
    section.title = text_inlines(std::string(heading));
    if (!content.empty()) {
        section.children.push_back(paragraph_block(std::move(content)));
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
