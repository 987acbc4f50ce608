#include "scan.hpp"

#include <algorithm>

#include "json_out.hpp"
#include "scan_rules.hpp"
#include "text.hpp"

namespace kwo_core {

namespace {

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

// The blocks scanned after a block: sections, quotes and skill blocks hold them; list
// items, tables and media are never searched.
const Blocks* scanned_children(const Block& block) {
    if (auto* s = std::get_if<Section>(&block.kind)) return &s->children;
    if (auto* q = std::get_if<BlockQuote>(&block.kind)) return &q->content;
    if (auto* k = std::get_if<SkillBlock>(&block.kind)) return &k->children;
    return nullptr;
}

// Walks the blocks in document order, each block before its descendants, and appends
// every block's findings with the index of its top-level block.
void scan_tree(const Blocks& blocks, std::vector<LocatedFinding>& out) {
    ScanRules rules;
    struct Work { const Block* block; std::size_t top; };
    std::vector<Work> stack;
    for (std::size_t i = blocks.size(); i-- > 0;) stack.push_back({&blocks[i], i});
    std::string plain;
    std::vector<SecurityFinding> found;
    while (!stack.empty()) {
        Work work = stack.back();
        stack.pop_back();
        BlockText bt = block_text(*work.block, plain);
        found.clear();
        rules.apply(bt.text, bt.id, found);
        for (auto& finding : found) out.push_back({std::move(finding), work.top});
        if (const Blocks* children = scanned_children(*work.block)) {
            for (auto it = children->rbegin(); it != children->rend(); ++it) {
                stack.push_back({&*it, work.top});
            }
        }
    }
}

void write_finding(JsonOut& json, const SecurityFinding& finding) {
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
