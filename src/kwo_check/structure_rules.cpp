// Rules about how the source is built: what the parser silently drops or swallows.
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "../kwo_core/analysis_walk.hpp"
#include "../kwo_core/cursor.hpp"
#include "../kwo_core/type_table.hpp"
#include "../kwo_core/unicode.hpp"
#include "../kwo_parser/source_lines.hpp"
#include "locate.hpp"
#include "rule_context.hpp"

namespace kwo_check {

namespace {

using kwo_core::Block;
using kwo_core::Blocks;
using kwo_core::Span;

// The closing word of a container ("skill" for @/skill); empty for a leaf.
std::string_view container_name(kwo_core::SkillBlockType type) {
    // Only rows flagged as containers give a closing word; their source spelling is the name after
    // "@/".
    const kwo_core::SkillTypeRow& row = kwo_core::row_of(type);
    return row.container ? row.source : std::string_view();
}

// Counts newlines plus one, so "a\nb" gives 2 and empty text gives 1.
std::size_t line_count(std::string_view text) {
    std::size_t count = 1;
    for (char c : text) count += c == '\n';
    return count;
}

// Runs the structure rules over one parsed document, keeping per-run state in ref_cursors_ and
// followed_by_content_. run calls check_siblings on a block's children before those children are
// visited. This order means a section is always marked in followed_by_content_ before visit reads
// that set.
class StructureRules {
public:
    explicit StructureRules(const RuleContext& context) : c_(context) {}

    void run() {
        check_siblings(c_.doc.blocks);
        for (kwo_core::BlockCursor cursor(c_.doc.blocks); cursor.next();) {
            // The cursor yields each node on entering and leaving. Nodes with no block, which are
            // list items, are skipped, because visit handles their content through the list.
            if (!cursor.entering() || !cursor.node().block) continue;  // list items: see the list
            const Block& block = *cursor.node().block;
            if (const Blocks* children = kwo_core::BlockTree::child_blocks(block)) check_siblings(*children);
            visit(block);
        }
    }

private:
    void visit(const Block& block) {
        if (auto* section = std::get_if<kwo_core::Section>(&block.kind)) {
            // In KWO source followed_by_content_ stays empty, so only missing children make a
            // section empty. In imported text, a section followed by a non-section sibling is not
            // reported.
            if (section->children.empty() && !followed_by_content_.contains(&block)) {
                c_.report(Rule::EmptySection, head(block), "Section has no child blocks");
            }
        } else if (auto* list = std::get_if<kwo_core::List>(&block.kind)) {
            for (const kwo_core::ListItem& item : list->items) check_references(block, item.content);
        } else if (auto* skill = std::get_if<kwo_core::SkillBlock>(&block.kind)) {
            check_closed(block, *skill);
            check_references(block, skill->content);
        } else if (auto* paragraph = std::get_if<kwo_core::Paragraph>(&block.kind)) {
            check_directive_paragraph(block);
            check_references(block, paragraph->content);
        } else if (auto* semantic = std::get_if<kwo_core::SemanticBlock>(&block.kind)) {
            check_references(block, semantic->content);
        } else if (auto* callout = std::get_if<kwo_core::Callout>(&block.kind)) {
            check_references(block, callout->content);
        }
    }

    Span head(const Block& block) const { return c_.head(c_.source_span(&block)); }

    // At a directive's place the parser made a paragraph: the name is unknown, or it
    // is a closing line that nothing was open to take.
    void check_directive_paragraph(const Block& block) {
        // Only KWO source is checked, and only a paragraph whose first byte is '@'.
        if (!c_.kwo_source) return;
        const Span span = c_.source_span(&block);
        if (span.start >= c_.text.size() || c_.text[span.start] != '@') return;
        const Span line = c_.head(span);
        const Span word = directive_word(c_.text, line);
        const std::string name(c_.text.substr(word.start, word.end - word.start));
        // These are the paragraph's lines after the first. For example, a span over 3 lines
        // reports 2 dropped lines.
        const std::size_t dropped = line_count(c_.text.substr(span.start, span.end - span.start)) - 1;
        std::string tail = dropped == 0 ? std::string(" stays literal text")
                                        : " stays literal text and the " + std::to_string(dropped) +
                                              " line(s) below it are dropped";
        // A word whose second character is '/', as in @/skill, is treated as a closing line.
        if (name.size() > 1 && name[1] == '/') {
            c_.report(Rule::StrayClosingLine, line, "Closing line '" + name + "' closes no open container;" + tail);
        } else {
            c_.report(Rule::UnknownDirective, word, "Unknown directive '" + name + "'" + tail);
        }
    }

    // A container is closed when the last line it consumed is its own closing line.
    void check_closed(const Block& block, const kwo_core::SkillBlock& skill) {
        const std::string_view name = container_name(skill.skill_type);
        // Leaf skill types and non-KWO sources are skipped.
        if (name.empty() || !c_.kwo_source) return;
        const Span span = c_.source_span(&block);
        std::string_view last = c_.text.substr(span.start, span.end - span.start);
        // If the text has no newline, rfind gives npos, and npos + 1 wraps to 0, so the whole text
        // is the last line. If the text ends in '\n', the result is size() and the last line is
        // empty.
        last = last.substr(std::min(last.size(), last.rfind('\n') + 1));
        const std::string closing = "@/" + std::string(name);
        // An empty span never counts as closed.
        if (span.end > span.start && kwo_core::trim(last) == closing) return;
        const Span line = c_.head(span);
        c_.report(Rule::UnclosedContainer, directive_word(c_.text, line),
                  "@" + std::string(name) + " is never closed, so it takes in the lines after it; close it with " +
                      closing);
    }

    // Empty references of one block are found in text order, each search going on
    // from the last (list items share their list's cursor).
    void check_references(const Block& block, const kwo_core::Inlines& content) {
        // The callback always returns true, so every inline is visited.
        kwo_core::walk_inlines(content, [&](const kwo_core::Inline& node) {
            auto* ref = std::get_if<kwo_core::Reference>(&node);
            // Only references whose target is empty or white space are reported.
            if (!ref || !kwo_core::trim(ref->target).empty()) return true;
            const Span span = c_.source_span(&block);
            // Each block's search cursor starts at the block's start and moves past each "@ref[]"
            // found. This way, the second empty reference in a block lands on the second
            // occurrence. Every item of a list passes the same list block, so all items share one
            // cursor.
            std::uint64_t& from = ref_cursors_.try_emplace(&block, span.start).first->second;
            Span found = c_.find_in({from, span.end}, "@ref[]", {0, 0});
            // An end of 0 means the {0, 0} fallback was returned, so the text was not found. The
            // finding then goes on the head line and the cursor stays where it was.
            if (found.end != 0) from = found.end;
            else found = c_.head(span);
            c_.report(Rule::EmptyReference, found, "Reference names no id");
            return true;
        });
    }

    void check_siblings(const Blocks& blocks) {
        check_step_orders(blocks);
        // Heading-as-section marking applies only to non-KWO sources.
        if (!c_.kwo_source) mark_sections_followed_by_content(blocks);
    }

    // Imported headings become sections that hold nothing: the blocks under a heading
    // follow it as its siblings. Such a section is empty only when another section or
    // the end of its list comes next.
    void mark_sections_followed_by_content(const Blocks& blocks) {
        // For example, [Section, Paragraph, Section] marks only the first section, and [Section,
        // Section] marks neither. The last block in a list is never marked.
        for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
            if (std::holds_alternative<kwo_core::Section>(blocks[i].kind) &&
                !std::holds_alternative<kwo_core::Section>(blocks[i + 1].kind))
                followed_by_content_.insert(&blocks[i]);
        }
    }

    // Steps of one container should not share an order value.
    void check_step_orders(const Blocks& blocks) {
        // Orders are compared as text, so "1" and "01" differ. The first step keeps its value, and
        // each later step that repeats it is reported at its order= attribute. The check runs
        // within one sibling list only, and steps with no order are skipped.
        std::map<std::string_view, const Block*> seen;
        for (const Block& block : blocks) {
            auto* skill = std::get_if<kwo_core::SkillBlock>(&block.kind);
            if (!skill || skill->skill_type != kwo_core::SkillBlockType::Step) continue;
            auto order = skill->attrs.get("order");
            if (!order) continue;
            if (!seen.emplace(*order, &block).second) {
                const Span line = head(block);
                c_.report(Rule::DuplicateStepOrder, c_.find_in(line, "order=", line),
                          "Step order '" + std::string(*order) + "' is already used by another step");
            }
        }
    }

    const RuleContext& c_;
    // Both sets are keyed by block address, which holds because the document is not changed during
    // a run.
    std::unordered_map<const Block*, std::uint64_t> ref_cursors_;
    std::unordered_set<const Block*> followed_by_content_;
};

}  // namespace

// A fresh object is made per call, so cursors and marks never carry over between documents.
void run_structure_rules(const RuleContext& context) { StructureRules(context).run(); }

// Works on raw text, so these findings appear even when the document does not parse.
void run_text_rules(std::string_view text, std::vector<Finding>& out) {
    auto report = [&out](Rule rule, Span span, std::string message) {
        out.push_back({rule, rule_info(rule).severity, std::move(message), span});
    };
    // These are the three bytes of the UTF-8 byte order mark; the finding covers exactly them.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        report(Rule::ByteOrderMark, {0, 3}, "The text starts with a byte order mark; save it as UTF-8 without one");
    }
    for (const kwo_parser::Line& line : kwo_parser::split_lines(text)) {
        std::string_view trimmed = kwo_core::trim(line.text);
        if (trimmed != "@end") continue;
        // Adds the offset of the trimmed text within its line. For example, "  @end" starting at
        // offset 100 gives the span {102, 106}.
        std::uint64_t at = line.start + static_cast<std::uint64_t>(trimmed.data() - line.text.data());
        report(Rule::LegacyEnd, {at, at + trimmed.size()},
               "Legacy @end line: the document does not parse; run 'kwo migrate-syntax' to convert it");
    }
}

}  // namespace kwo_check
