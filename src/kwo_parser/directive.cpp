// Directives other than skill blocks: sections, callouts, tables, media, code and
// semantic blocks. They have no closing line: the body is the run of lines up to a
// blank line, a line beginning with "@", or a metadata line.
#include <array>
#include <utility>

#include "../kwo_core/unicode.hpp"
#include "block.hpp"
#include "directive_line.hpp"
#include "inline.hpp"

namespace kwo_parser {

using kwo_core::Attrs;
using kwo_core::Block;
using kwo_core::BlockKind;
using kwo_core::Inlines;
using kwo_core::SemanticBlockType;
using kwo_core::SkillBlockType;
using kwo_core::trim;

namespace {

constexpr std::array<std::pair<std::string_view, SkillBlockType>, 17> kSkillNames{{
    {"skill", SkillBlockType::Skill},
    {"step", SkillBlockType::Step},
    {"verify", SkillBlockType::Verify},
    {"precondition", SkillBlockType::Precondition},
    {"output_contract", SkillBlockType::OutputContract},
    {"decision", SkillBlockType::Decision},
    {"tool", SkillBlockType::Tool},
    {"fallback", SkillBlockType::Fallback},
    {"red_flag", SkillBlockType::RedFlag},
    {"example", SkillBlockType::Example},
    {"scenario", SkillBlockType::Scenario},
    {"artifact_skill", SkillBlockType::ArtifactSkill},
    {"input_schema", SkillBlockType::InputSchema},
    {"template", SkillBlockType::Template},
    {"binding", SkillBlockType::Binding},
    {"generate", SkillBlockType::Generate},
    {"export", SkillBlockType::Export},
}};

constexpr std::array<std::pair<std::string_view, SemanticBlockType>, 9> kSemanticNames{{
    {"claim", SemanticBlockType::Claim},
    {"evidence", SemanticBlockType::Evidence},
    {"definition", SemanticBlockType::Definition},
    {"theorem", SemanticBlockType::Theorem},
    {"assumption", SemanticBlockType::Assumption},
    {"result", SemanticBlockType::Result},
    {"conclusion", SemanticBlockType::Conclusion},
    {"requirement", SemanticBlockType::Requirement},
    {"recommendation", SemanticBlockType::Recommendation},
}};

std::optional<SemanticBlockType> semantic_block_type(std::string_view name) {
    for (auto [word, type] : kSemanticNames)
        if (word == name) return type;
    return std::nullopt;
}

kwo_core::CalloutType callout_type(const Attrs& attrs) {
    auto type = attrs.get("type");
    if (type == "warning") return kwo_core::CalloutType::Warning;
    if (type == "info") return kwo_core::CalloutType::Info;
    if (type == "tip") return kwo_core::CalloutType::Tip;
    return kwo_core::CalloutType::Note;
}

// A table line that begins with "|" and holds "---" separates the header.
bool is_table_separator(std::string_view line) {
    return begins_with(line, "|") && line.find("---") != std::string_view::npos;
}

}  // namespace

std::optional<SkillBlockType> is_skill_block_type(std::string_view name) {
    for (auto [word, type] : kSkillNames)
        if (word == name) return type;
    return std::nullopt;
}

Block BlockParser::parse_directive() {
    std::size_t first = pos_;
    std::string_view raw = line().text;
    DirectiveLine head = read_directive_line(raw);
    ++pos_;
    if (auto skill = is_skill_block_type(head.name)) {
        return parse_skill_block(*skill, std::move(head.attrs), head.text, lines_[first].start);
    }
    std::size_t body_end = collect_directive_body();
    BlockKind kind = build_directive(head.name, std::move(head.attrs), head.text, first, body_end);
    return Block{std::move(kind), span_from(first)};
}

// Consumes the body lines; returns the index past the last one.
std::size_t BlockParser::collect_directive_body() {
    while (!at_end()) {
        std::string_view text = line().text;
        if (kwo_core::is_blank(text) || text[0] == '@' || is_metadata_line(text)) break;
        ++pos_;
    }
    return pos_;
}

std::vector<std::string_view> BlockParser::body_pieces(std::size_t begin, std::size_t end) const {
    std::vector<std::string_view> pieces;
    pieces.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) pieces.push_back(lines_[i].text);
    return pieces;
}

// Body lines joined with line feeds, which stay inside the text.
Inlines BlockParser::parse_body_inline(std::size_t begin, std::size_t end) {
    if (begin == end) return {};
    return parse_inline(join_line_texts(lines_, begin, end, '\n'));
}

std::optional<Inlines> BlockParser::parse_optional_title(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return parse_inline(text);
}

namespace {

template <class Media>
Media build_media(Attrs attrs, std::optional<Inlines> caption) {
    Media media;
    media.src = std::string(attrs.get("src").value_or(""));
    attrs.pairs.erase("src");
    media.meta = extract_media_meta(attrs);
    media.attrs = std::move(attrs);
    media.caption = std::move(caption);
    return media;
}

}  // namespace

BlockKind BlockParser::build_directive(std::string_view name, Attrs attrs, std::string_view text,
                                       std::size_t directive_line, std::size_t body_end) {
    std::size_t body = directive_line + 1;
    if (name == "section") {
        kwo_core::Section section{std::move(attrs), parse_inline(text), {}};
        if (body < body_end) section.children = parse_nested_text(body_pieces(body, body_end));
        return section;
    }
    if (name == "callout") {
        auto type = callout_type(attrs);
        return kwo_core::Callout{type, std::move(attrs), parse_body_inline(body, body_end)};
    }
    if (name == "table") return build_table(std::move(attrs), text, body, body_end);
    if (name == "figure") return build_media<kwo_core::Figure>(std::move(attrs), parse_optional_title(text));
    if (name == "audio") return build_media<kwo_core::Audio>(std::move(attrs), parse_optional_title(text));
    if (name == "video") return build_media<kwo_core::Video>(std::move(attrs), parse_optional_title(text));
    if (name == "code") {
        kwo_core::CodeBlock code;
        if (auto lang = attrs.get("lang")) code.lang = std::string(*lang);
        code.attrs = std::move(attrs);
        code.code = join_line_texts(lines_, body, body_end, '\n');
        return code;
    }
    if (auto type = semantic_block_type(name)) {
        return kwo_core::SemanticBlock{*type, std::move(attrs), parse_optional_title(text),
                                       parse_body_inline(body, body_end)};
    }
    // Unknown directive: the line shows as written; its body is dropped.
    return kwo_core::Paragraph{parse_inline(lines_[directive_line].text)};
}

BlockKind BlockParser::build_table(Attrs attrs, std::string_view text, std::size_t begin, std::size_t end) {
    kwo_core::Table table{std::move(attrs), parse_optional_title(text), {}, {}};
    bool have_header = false;
    for (std::size_t i = begin; i < end; ++i) {
        std::string_view row_text = trim(lines_[i].text);
        if (is_table_separator(row_text)) continue;
        std::size_t first = row_text.find_first_not_of('|');
        row_text = first == std::string_view::npos ? std::string_view{} : row_text.substr(first);
        row_text = row_text.substr(0, row_text.find_last_not_of('|') + 1);
        kwo_core::Row row;
        std::size_t start = 0;
        while (true) {
            std::size_t bar = row_text.find('|', start);
            std::size_t stop = bar == std::string_view::npos ? row_text.size() : bar;
            row.push_back(parse_inline(trim(row_text.substr(start, stop - start))));
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
        if (have_header) {
            table.rows.push_back(std::move(row));
        } else {
            table.headers = std::move(row);
            have_header = true;
        }
    }
    return table;
}

}  // namespace kwo_parser
