/*
 * Runs the security scan. scan_tree walks the blocks with a BlockCursor, gives each block's text
 * and id to one ScanRules object, and tags every finding with its top-level block index.
 * scan_document_located then orders findings by severity, highest first, keeping document order
 * within each severity. The plain and JSON outputs are both derived from that list.
 */
#include "scan.hpp"

#include <algorithm>

#include "cursor.hpp"
#include "json_out.hpp"
#include "scan_rules.hpp"
#include "text.hpp"

namespace kwo_core {

namespace {

// Indexed by Severity's underlying value, with Info lowest. The severity sort puts higher values
// first, so Critical findings lead.
constexpr std::string_view kSeverityNames[] = {"Info", "Low", "Medium", "High", "Critical"};

std::optional<std::string_view> id_of(const Attrs& attrs) {
    if (attrs.id) return std::string_view(*attrs.id);
    return std::nullopt;
}

// The text a block offers to the rules and the id its findings carry. Plain text is
// built in `buffer`; a code block's code is searched in place.
struct BlockText {
    std::string_view text;
    std::optional<std::string_view> id;
};

// The buffer is cleared on each call, so a returned plain-text view lasts only until the next
// call. Code is viewed in the document itself. Any other block kind yields empty text and no id.
BlockText block_text(const Block& block, std::string& buffer) {
    buffer.clear();
    auto plain = [&buffer](const Inlines& content) -> std::string_view {
        append_inlines_text(buffer, content, TextStyle::Plain);
        return buffer;
    };
    if (auto* p = std::get_if<Paragraph>(&block.kind)) return {plain(p->content), std::nullopt};
    if (auto* s = std::get_if<SemanticBlock>(&block.kind)) {
        return {plain(s->content), id_of(s->attrs)};
    }
    if (auto* c = std::get_if<Callout>(&block.kind)) return {plain(c->content), id_of(c->attrs)};
    if (auto* k = std::get_if<SkillBlock>(&block.kind)) return {plain(k->content), id_of(k->attrs)};
    if (auto* code = std::get_if<CodeBlock>(&block.kind)) return {code->code, id_of(code->attrs)};
    return {};
}

// Walks the blocks in document order, each block before its descendants, and appends
// every block's findings with the index of its top-level block. Sections, quotes and
// skill blocks are searched inside; lists (their items and what those hold) never are.
void scan_tree(const Blocks& blocks, std::vector<LocatedFinding>& out) {
    ScanRules rules;
    std::string plain;
    std::vector<SecurityFinding> found;
    for (BlockCursor cursor(blocks); cursor.next();) {
        if (!cursor.entering()) continue;
        const Block& block = *cursor.node().block;
        // One buffer and one findings vector are reused across all blocks to avoid reallocating.
        BlockText bt = block_text(block, plain);
        found.clear();
        rules.apply(bt.text, bt.id, found);
        for (auto& finding : found) out.push_back({std::move(finding), cursor.top_index()});
        // A list's own text is empty, and its subtree is skipped after the rules have run on it.
        if (std::holds_alternative<List>(block.kind)) cursor.skip_subtree();
    }
}

void write_finding(JsonOut& json, const SecurityFinding& finding) {
    // Absent optional strings are written as JSON null. Keys are written in alphabetical order.
    auto optional_string = [&json](const std::optional<std::string>& value) {
        if (value) json.string(*value);
        else json.null();
    };
    json.begin_object();
    json.key("block_id");
    optional_string(finding.block_id);
    json.key("message");
    json.string(finding.message);
    json.key("owasp_ref");
    optional_string(finding.owasp_ref);
    json.key("rule");
    json.string(finding.rule);
    json.key("severity");
    json.string(severity_name(finding.severity));
    json.end_object();
}

}  // namespace

std::string_view severity_name(Severity severity) {
    return kSeverityNames[static_cast<std::size_t>(severity)];
}

std::vector<LocatedFinding> scan_document_located(const Document& doc) {
    std::vector<LocatedFinding> findings;
    scan_tree(doc.blocks, findings);
    // The stable sort keeps document order among equal severities. For example, Low in block 0,
    // High in block 3 and Low in block 5 come out as High(3), Low(0), Low(5).
    std::stable_sort(findings.begin(), findings.end(),
                     [](const LocatedFinding& a, const LocatedFinding& b) {
                         return a.finding.severity > b.finding.severity;
                     });
    return findings;
}

std::vector<SecurityFinding> scan_document(const Document& doc) {
    std::vector<LocatedFinding> located = scan_document_located(doc);
    std::vector<SecurityFinding> findings;
    findings.reserve(located.size());
    // Drops the block indexes and keeps the severity order.
    for (auto& entry : located) findings.push_back(std::move(entry.finding));
    return findings;
}

std::string scan_report_json(const Document& doc) {
    std::vector<LocatedFinding> findings = scan_document_located(doc);
    std::string out;
    JsonOut json(out);
    json.begin_array();
    for (const auto& entry : findings) write_finding(json, entry.finding);
    json.end_array();
    return out;
}

}  // namespace kwo_core
