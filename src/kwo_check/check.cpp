/*
 * Turns a text in one of five input formats into a list of positioned findings. For .kwo source,
 * check_text runs the text rules, the parser and then the document, structure and skill rules.
 * Other formats are imported into a Document, and its blocks are located in the text by their
 * words before the same document rules run. Inline suppression markers are applied next, then the
 * configuration, and the result is sorted by position. LineMap turns byte offsets into 1-based
 * lines and columns, and RuleContext gives the rules span helpers over the same text.
 */
#include "check.hpp"

#include <algorithm>

#include "../kwo_core/json_out.hpp"
#include "../kwo_core/json_reader.hpp"
#include "../kwo_core/suppression.hpp"
#include "../kwo_html/importer.hpp"
#include "../kwo_markdown/importer.hpp"
#include "../kwo_parser/parse.hpp"
#include "../kwo_skill/import.hpp"
#include "locate.hpp"
#include "rule_context.hpp"

namespace kwo_check {

namespace {

using kwo_core::Span;

// One row of the table that pairs an input format with the name find_input_format accepts.
struct InputFormatRow {
    InputFormat format;
    std::string_view name;
};

// The name "json" selects JsonIr. The static_assert below checks only that there are as many rows
// as enum values, not their order.
constexpr InputFormatRow kInputFormats[] = {
    {InputFormat::Kwo, "kwo"},           {InputFormat::SkillMd, "skill-md"},
    {InputFormat::Markdown, "markdown"}, {InputFormat::Html, "html"},
    {InputFormat::JsonIr, "json"},
};
static_assert(std::size(kInputFormats) == static_cast<std::size_t>(InputFormat::JsonIr) + 1);

// Runs the lint and structure rules over a parsed or imported document through one RuleContext.
// `spans` ties blocks to byte ranges of `text`, and `kwo_source` tells the rules whether the text
// is .kwo source.
std::vector<Finding> check_document(std::string_view text, const kwo_core::Document& doc,
                                    const kwo_parser::SourceSpans* spans, bool kwo_source) {
    std::vector<Finding> out;
    const LineMap lines(text);
    RuleContext context{text, lines, doc, spans, out, kwo_source};
    run_lint_rules(context);
    run_structure_rules(context);
    return out;
}

// The text rules run first and on any input, so a .kwo text that fails to parse still gets their
// findings and nothing more. On success, the skill rules append to the document findings through a
// second context, and all of these come after the text-rule findings.
std::vector<Finding> check_kwo(std::string_view text) {
    std::vector<Finding> out;
    run_text_rules(text, out);
    auto parsed = kwo_parser::parse(text);
    if (!parsed.is_ok()) return out;  // legacy @end lines, reported by the text rules
    const kwo_core::Document& doc = parsed.value();
    const kwo_parser::SourceSpans spans = kwo_parser::source_spans(doc, text);
    std::vector<Finding> found = check_document(text, doc, &spans, true);
    const LineMap lines(text);
    RuleContext context{text, lines, doc, &spans, found};
    run_skill_rules(context);
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return out;
}

// Where an imported document's blocks begin in its text: past the front matter of
// Markdown and a SKILL.md, at the body of an HTML page, at the "blocks" of JSON IR
// (so that the title in the metadata or the head is not taken for a block's words).
std::uint64_t body_start(std::string_view text, InputFormat format) {
    // Gives the offset just past the first occurrence of `mark`, or 0 when it is absent, so a
    // missing marker makes the search start at the top of the text.
    auto after = [&](std::string_view mark) {
        std::size_t at = text.find(mark);
        return at == std::string_view::npos ? std::uint64_t{0} : at + mark.size();
    };
    switch (format) {
        case InputFormat::Html: {
            std::uint64_t body = after("<body");
            // Only these two spellings are looked for, and the lower case one wins when both
            // appear.
            return body ? body : after("<BODY");
        }
        case InputFormat::JsonIr:
            return after("\"blocks\"");
        case InputFormat::Markdown:
        case InputFormat::SkillMd: {
            // Front matter counts only when the text opens with "---". For "---\ntitle:
            // x\n---\nbody", the closing "\n---" is found at 12 and the result is 16, the line
            // feed after the closing dashes.
            if (!text.starts_with("---")) return 0;
            std::size_t close = text.find("\n---", 3);
            return close == std::string_view::npos ? 0 : close + 4;
        }
        default:
            return 0;
    }
}

// Only a JSON IR decoding failure gives an error; every other input yields findings.
kwo_core::Result<std::vector<Finding>, std::string> check_imported(std::string_view text,
                                                                 InputFormat format) {
    kwo_core::Document doc;
    std::vector<Finding> out;
    // A SKILL.md becomes a one-block document. Its own rules read the raw text, so their findings
    // come before the document findings in `out`.
    if (format == InputFormat::SkillMd) {
        doc.blocks.push_back(kwo_skill::import_skill_md(text).block);
        run_skill_md_rules(text, out);
    } else if (format == InputFormat::Markdown) {
        doc = kwo_markdown::import_markdown(text);
    } else if (format == InputFormat::Html) {
        doc = kwo_html::import_html(text, false).document;
    } else {
        auto decoded = kwo_core::read_document_json(text);
        if (!decoded.is_ok()) return kwo_core::Result<std::vector<Finding>, std::string>::err(
            "Invalid JSON IR: " + decoded.error());
        doc = std::move(decoded.value());
    }
    // Imported blocks keep no positions: they are placed by their words.
    const bool own_lines = format == InputFormat::Markdown || format == InputFormat::SkillMd;
    const kwo_parser::SourceSpans spans = locate_blocks(text, doc, body_start(text, format), own_lines);
    std::vector<Finding> found = check_document(text, doc, &spans, false);
    // A SKILL.md names itself in its front matter, judged by the skill rules.
    if (format == InputFormat::SkillMd) std::erase_if(found, [](const Finding& f) { return f.rule == Rule::MissingTitle; });
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return kwo_core::Result<std::vector<Finding>, std::string>::ok(std::move(out));
}

// Inline markers silence findings; markers without a reason are findings themselves.
void apply_suppressions(std::string_view text, const LineMap& lines, std::vector<Finding>& findings) {
    // Without markers the findings are left untouched, and no marker findings are added.
    std::vector<kwo_core::SuppressionMarker> markers = kwo_core::find_suppression_markers(text);
    if (markers.empty()) return;
    // A finding is dropped when a marker covers its rule id on the line of its start offset.
    std::erase_if(findings, [&](const Finding& f) {
        return kwo_core::is_suppressed(markers, rule_info(f.rule).id, lines.line_of(f.span.start));
    });
    // Marker findings are added after the filtering, so no marker can silence them, but
    // apply_config, which runs later, can still disable them or change their severity. A marker
    // that names no rule gets a different message from one that lacks only a reason.
    for (const kwo_core::SuppressionMarker& marker : markers) {
        if (marker.usable()) continue;
        findings.push_back({Rule::SuppressionWithoutReason, rule_info(Rule::SuppressionWithoutReason).severity,
                            marker.rules.empty() ? "Suppression marker names no rule; write kwo-audit-allow RULE -- REASON"
                                                 : "Suppression marker has no reason; write kwo-audit-allow RULE -- REASON",
                            marker.span});
    }
}

// Removes findings of rules the configuration disables for options.file, then replaces the
// severity of each remaining finding whose rule id has an entry in config.severity. With no config
// the findings stay as they are.
void apply_config(const CheckOptions& options, std::vector<Finding>& findings) {
    if (!options.config) return;
    const Config& config = *options.config;
    std::erase_if(findings, [&](const Finding& f) {
        return !rule_enabled(config, rule_info(f.rule).id, options.file);
    });
    for (Finding& f : findings) {
        auto override = config.severity.find(rule_info(f.rule).id);
        if (override != config.severity.end()) f.severity = override->second;
    }
}

}  // namespace

// Linear search for an exact, case-sensitive name, so "JSON" gives nullopt.
std::optional<InputFormat> find_input_format(std::string_view name) {
    for (const InputFormatRow& row : kInputFormats)
        if (row.name == name) return row.format;
    return std::nullopt;
}

std::optional<ColumnUnit> find_column_unit(std::string_view name) {
    static constexpr std::pair<std::string_view, ColumnUnit> kUnits[] = {
        {"utf-8", ColumnUnit::Utf8}, {"utf-16", ColumnUnit::Utf16}, {"utf-32", ColumnUnit::Utf32}};
    for (const auto& [unit_name, unit] : kUnits)
        if (unit_name == name) return unit;
    return std::nullopt;
}

std::string_view input_format_list() { return "kwo, skill-md, markdown, html, json"; }

kwo_core::Result<std::vector<Finding>, std::string> check_text(std::string_view text, InputFormat format,
                                                             const CheckOptions& options) {
    std::vector<Finding> findings;
    if (format == InputFormat::Kwo) {
        findings = check_kwo(text);
    } else {
        auto imported = check_imported(text, format);
        if (!imported.is_ok()) return imported;
        findings = std::move(imported.value());
    }
    const LineMap lines(text);
    // Suppressions run before the configuration, so config can still turn off or reweight the
    // findings that markers add.
    apply_suppressions(text, lines, findings);
    apply_config(options, findings);
    // Sorting comes last so added marker findings fall into place: by start offset, then by Rule
    // enum order. Being stable, it keeps the earlier order of findings that are equal in both.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        if (a.span.start != b.span.start) return a.span.start < b.span.start;
        return a.rule < b.rule;
    });
    return kwo_core::Result<std::vector<Finding>, std::string>::ok(std::move(findings));
}

// ---- positions ----------------------------------------------------------------

namespace {

// Every byte but a UTF-8 continuation byte starts a character; a four-byte one is a
// character past U+FFFF, two UTF-16 units.
void count_byte(unsigned char byte, std::uint64_t& characters, std::uint64_t& utf16) {
    // For example, "é" is the bytes C3 A9: C3 adds one character and one UTF-16 unit, and A9 is
    // skipped. A lead byte from F0 up adds two units.
    if ((byte & 0xC0) == 0x80) return;
    ++characters;
    utf16 += byte >= 0xF0 ? 2 : 1;
}

}  // namespace

// starts_ holds the byte offset where each line starts: 0, then one past every line feed. For
// example, "ab\ncd" gives {0, 3}, and a trailing line feed adds a start equal to the text length.
LineMap::LineMap(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts_.push_back(i + 1);
}

LineMap::Counts LineMap::counts_before(std::uint64_t offset) const {
    // The marks are built on the first call only; marks_[k] holds the counts before byte k *
    // kStride. The end mark also keeps marks_ non-empty for an empty text, so the build is not
    // repeated and marks_.size() - 1 below cannot wrap.
    if (marks_.empty()) {
        marks_.reserve(text_.size() / kStride + 2);
        Counts counts;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (i % kStride == 0) marks_.push_back(counts);
            count_byte(static_cast<unsigned char>(text_[i]), counts.characters, counts.utf16);
        }
        marks_.push_back(counts);  // the end, when the length is a multiple of the stride
    }
    // `offset` must not exceed the text length, and `at` clamps it. With kStride 256 and offset
    // 600, mark 2 gives the counts before byte 512, and bytes 512 to 599 are then counted one by
    // one.
    const std::size_t mark = std::min<std::size_t>(offset / kStride, marks_.size() - 1);
    Counts counts = marks_[mark];
    for (std::uint64_t i = mark * kStride; i < offset; ++i)
        count_byte(static_cast<unsigned char>(text_[i]), counts.characters, counts.utf16);
    return counts;
}

std::size_t LineMap::line_of(std::uint64_t offset) const {
    offset = std::min<std::uint64_t>(offset, text_.size());
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
}

std::uint64_t LineMap::line_end(std::uint64_t offset) const {
    std::size_t line = line_of(offset);
    // Before the last line, the end is the line feed just before the next start; the last line
    // ends at the text length. The carriage-return check is skipped for an empty line, whose
    // preceding byte belongs to the line before. For "ab\r\ncd", offset 0 gives 3, then 2.
    std::uint64_t end = line < starts_.size() ? starts_[line] - 1 : text_.size();
    if (end > starts_[line - 1] && text_[end - 1] == '\r') --end;
    return end;
}

std::pair<std::size_t, std::size_t> LineMap::at(std::uint64_t offset) const {
    return at(offset, ColumnUnit::Utf32);
}

std::pair<std::size_t, std::size_t> LineMap::at(std::uint64_t offset, ColumnUnit unit) const {
    offset = std::min<std::uint64_t>(offset, text_.size());
    const std::size_t line = line_of(offset);
    const std::uint64_t start = starts_[line - 1];
    // A byte column is the byte distance from the line start; the other units take the difference
    // of the counts at the offset and at the line start. For a line "é x" with the offset at 'x',
    // the column is 4 in bytes but 3 in characters and in UTF-16 units.
    if (unit == ColumnUnit::Utf8) return {line, static_cast<std::size_t>(offset - start) + 1};
    const Counts before = counts_before(offset), at_start = counts_before(start);
    const std::uint64_t column = unit == ColumnUnit::Utf16 ? before.utf16 - at_start.utf16
                                                           : before.characters - at_start.characters;
    return {line, static_cast<std::size_t>(column) + 1};
}

Position LineMap::position(Span span) const {
    auto [line, column] = at(span.start);
    // Taking the max collapses a span whose end lies before its start to a point at its start.
    auto [end_line, end_column] = at(std::max(span.start, span.end));
    return {line, column, end_line, end_column};
}

// Writes the four keys with unsigned numbers, in this order, into an object the caller has already
// begun.
void write_position(kwo_core::JsonOut& json, const Position& p) {
    for (auto [key, value] : {std::pair<std::string_view, std::size_t>{"line", p.line}, {"column", p.column},
                              {"end_line", p.end_line}, {"end_column", p.end_column}}) {
        json.key(key);
        json.number(static_cast<std::uint64_t>(value));
    }
}

// Builds its own LineMap, so the spans must be byte offsets into this same `text`. The columns
// count characters, through the one-argument `at`.
std::string findings_json(std::string_view text, const std::vector<Finding>& findings) {
    const LineMap lines(text);
    std::string out;
    kwo_core::JsonOut json(out);
    json.begin_array();
    for (const Finding& f : findings) {
        Position p = lines.position(f.span);
        json.begin_object();
        json.key("rule");
        json.string(rule_info(f.rule).id);
        json.key("severity");
        json.string(severity_name(f.severity));
        json.key("message");
        json.string(f.message);
        write_position(json, p);
        json.end_object();
    }
    json.end_array();
    return out;
}

// ---- rule context -------------------------------------------------------------

Span RuleContext::source_span(const kwo_core::Block* block) const {
    // {0, 0} stands for a block with no known place: there is no span table, the block is null, or
    // the table lacks it.
    if (!spans || !block) return {0, 0};
    auto found = spans->find(block);
    return found == spans->end() ? Span{0, 0} : found->second;
}

Span RuleContext::head(Span span) const {
    // Runs from the span's start, clamped to the text, to the end of that line without its line
    // break. The max keeps the result from being inverted.
    std::uint64_t start = std::min<std::uint64_t>(span.start, text.size());
    return {start, std::max(start, lines.line_end(start))};
}

Span RuleContext::find_in(Span span, std::string_view needle, Span fallback) const {
    // Falls back when the needle is empty, when the span is empty or inverted, or when it runs
    // past the text. Otherwise the first occurrence inside the span is turned back into whole-text
    // offsets: needle "id" at 4 in a span starting at 100 gives {104, 106}.
    if (needle.empty() || span.end <= span.start || span.end > text.size()) return fallback;
    std::string_view region = text.substr(span.start, span.end - span.start);
    std::size_t at = region.find(needle);
    if (at == std::string_view::npos) return fallback;
    return {span.start + at, span.start + at + needle.size()};
}

}  // namespace kwo_check
