#include "cli_findings.hpp"

#include <algorithm>
#include <cctype>

#include "cli_report_reader.hpp"
#include "kwo_core/lint.hpp"
#include "kwo_core/scan.hpp"

namespace kwo_cli {

namespace {

using kwo_core::Block;

const kwo_core::Attrs* attrs_of(const Block& block) {
    return std::visit(
        [](const auto& kind) -> const kwo_core::Attrs* {
            if constexpr (requires { kind.attrs; }) return &kind.attrs;
            else return nullptr;
        },
        static_cast<const kwo_core::BlockKindVariant&>(block.kind));
}

// Pushes the blocks nested directly in `block`.
void push_children(const Block& block, std::vector<const Block*>& stack) {
    auto push_all = [&](const kwo_core::Blocks& blocks) {
        for (const Block& b : blocks) stack.push_back(&b);
    };
    if (auto* s = std::get_if<kwo_core::Section>(&block.kind)) push_all(s->children);
    if (auto* q = std::get_if<kwo_core::BlockQuote>(&block.kind)) push_all(q->content);
    if (auto* k = std::get_if<kwo_core::SkillBlock>(&block.kind)) push_all(k->children);
    if (auto* l = std::get_if<kwo_core::List>(&block.kind))
        for (const auto& item : l->items) push_all(item.children);
}

bool holds_id(const Block& top, std::string_view id) {
    std::vector<const Block*> stack{&top};
    while (!stack.empty()) {
        const Block* b = stack.back();
        stack.pop_back();
        const kwo_core::Attrs* attrs = attrs_of(*b);
        if (attrs && attrs->id == id) return true;
        push_children(*b, stack);
    }
    return false;
}

// The index of the top-level block that holds the block with `id`.
std::optional<std::size_t> top_level_block_with_id(const kwo_core::Document& doc,
                                                   std::string_view id) {
    for (std::size_t i = 0; i < doc.blocks.size(); ++i)
        if (holds_id(doc.blocks[i], id)) return i;
    return std::nullopt;
}

// 1-based line of a byte offset in `source`.
std::size_t line_of(std::string_view source, std::uint64_t offset) {
    offset = std::min<std::uint64_t>(offset, source.size());
    return 1 + static_cast<std::size_t>(
                   std::count(source.begin(), source.begin() + static_cast<long>(offset), '\n'));
}

void locate(std::vector<Finding>& findings, const kwo_core::Document& doc,
            std::string_view source) {
    for (Finding& f : findings) {
        if (!f.block_id) continue;
        if (auto index = top_level_block_with_id(doc, *f.block_id))
            f.line = line_of(source, doc.blocks[*index].span.start);
    }
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

FileReport analyse(Analysis kind, const kwo_core::Document& doc, std::string_view source) {
    FileReport report;
    report.json = kind == Analysis::Lint ? kwo_core::lint_report_json(doc)
                                         : kwo_core::scan_report_json(doc);
    report.findings = read_report_findings(report.json, kind == Analysis::Lint);
    locate(report.findings, doc, source);
    return report;
}

void append_text_report(std::string& out, std::string_view path, const FileReport& report) {
    for (const Finding& f : report.findings) {
        out.append(path);
        out += ':' + std::to_string(f.line) + ": " + lower(f.severity) + ' ' + f.rule + ' ';
        // A message quotes document text; keep the report one finding a line.
        for (char c : f.message) {
            if (c == '\n') out += "\\n";
            else if (c == '\r') out += "\\r";
            else out += c;
        }
        out += '\n';
    }
}

std::optional<int> scan_severity_rank(std::string_view name) {
    static constexpr std::string_view kRanks[] = {"info", "low", "medium", "high", "critical"};
    const std::string key = lower(name);
    for (int i = 0; i < 5; ++i)
        if (kRanks[i] == key) return i;
    return std::nullopt;
}

}  // namespace kwo_cli
