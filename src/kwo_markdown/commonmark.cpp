/*
 * Renders a Document as CommonMark by recursion: each block kind has a write overload that returns
 * its text, and blocks joins siblings with empty lines. Inline content goes through
 * CommonMarkInlines, which appends each footnote body to the writer's footnotes_ vector and writes
 * its number in place, so document can only write the definitions after every block has been
 * rendered. Each container adds one to a nesting count, and once that count passes kMaxNesting the
 * remaining subtree is written by flat, which walks it with an explicit stack instead of
 * recursion. The result is trimmed so that it ends with exactly one line feed, or is empty.
 */
#include "commonmark.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include "../kwo_core/text.hpp"
#include "../kwo_core/unicode.hpp"
#include "../kwo_html/emit_url.hpp"
#include "commonmark_inlines.hpp"

namespace kwo_markdown {

namespace {

using namespace kwo_core;

// Containers nested deeper than this are written flat: their blocks keep their text
// and order, without further quote prefixes or list indentation.
constexpr int kMaxNesting = 100;

// Each table is indexed by its enum's value; the static_assert after it keeps the table's length
// equal to the last enumerator plus one, so that an enumerator added at the end without a label
// fails to compile.
constexpr std::string_view kSemanticLabels[] = {
    "Claim", "Evidence", "Definition", "Theorem", "Assumption", "Result", "Conclusion",
    "Requirement", "Recommendation"};
static_assert(std::size(kSemanticLabels) == static_cast<std::size_t>(SemanticBlockType::Recommendation) + 1);
constexpr std::string_view kCalloutLabels[] = {"Note", "Warning", "Info", "Tip"};
static_assert(std::size(kCalloutLabels) == static_cast<std::size_t>(CalloutType::Tip) + 1);
constexpr std::string_view kSkillHeadings[] = {
    "Skill", "Step", "Verification", "Prerequisites", "Expected Output", "Decision", "Tools",
    "Fallback", "Anti-patterns", "Examples", "Scenario", "Artifact Skill", "Input Schema",
    "Template", "Binding", "Generate", "Export"};
static_assert(std::size(kSkillHeadings) == static_cast<std::size_t>(SkillBlockType::Export) + 1);

// Calls `line` for each line of `text` (which ends with a line feed).
template <class Line>
void for_each_line(std::string_view text, Line&& line) {
    // For "a\n\nb\n" the calls get "a", "" and "b": once the final line feed is removed the view
    // is empty and the loop ends, so no extra empty line is produced. Text without a final line
    // feed still passes its last piece, because substr(0, npos) takes the rest.
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        line(text.substr(0, nl));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
}

// `first` before the first line, `rest` before the others; empty lines get the
// prefixes without their trailing spaces.
void append_prefixed(std::string& out, std::string_view text, std::string_view first, std::string_view rest) {
    // For "x\n\ny\n" with first "1. " and rest "   " this gives "1. x\n\n   y\n", since the empty
    // line gets the trimmed rest, which is "". With "> " as the prefix an empty line gets ">".
    bool at_first = true;
    for_each_line(text, [&](std::string_view line) {
        std::string_view prefix = at_first ? first : rest;
        at_first = false;
        if (line.empty()) prefix = trim_end(prefix);
        out += prefix;
        out += line;
        out += '\n';
    });
}

// A loose list keeps its items' paragraphs among their children; a tight one has
// the text of each item in its content.
bool is_loose(const List& list) {
    // A Paragraph child in any single item makes the whole list loose; an empty list is tight.
    for (const ListItem& item : list.items)
        for (const Block& child : item.children)
            if (std::holds_alternative<Paragraph>(child.kind)) return true;
    return false;
}

class CommonMarkWriter {
public:
    // A title made only of white space is dropped. Top-level blocks start at level 1 as well, so a
    // top-level section's heading has the same level as the title.
    std::string document(const Document& doc) {
        std::string out;
        if (auto it = doc.metadata.find("title"); it != doc.metadata.end() && !trim(it->second).empty()) {
            out += "# ";
            append_escaped_text(out, trim(it->second), true);
            out += "\n\n";
        }
        out += blocks(doc.blocks, 1, 0, false);
        // footnotes_ has been filled while the blocks were rendered, and entry i is the note that
        // CommonMarkInlines numbered i + 1. A definition's continuation lines are indented four
        // spaces so that they stay inside it.
        for (std::size_t i = 0; i < footnotes_.size(); ++i) {
            if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
            std::string mark = "[^" + std::to_string(i + 1) + "]: ";
            append_prefixed(out, footnotes_[i] + "\n", mark, "    ");
        }
        // Trailing spaces and line feeds are cut, and then a single line feed is added back,
        // unless the document came out empty.
        std::string_view kept = trim_end(out);
        out.resize(kept.size());
        if (!out.empty()) out += '\n';
        return out;
    }

private:
    // Sibling blocks, an empty line between them (none in a tight list item).
    // Adjacent lists alternate their markers so that they stay apart.
    std::string blocks(const Blocks& list, std::size_t level, int nesting, bool tight) {
        // Once past the cap, the whole sibling list is written by flat, so the recursion goes no
        // deeper.
        if (nesting > kMaxNesting) return flat(list, level);
        std::string out;
        const List* previous_list = nullptr;
        bool alternate = false;
        for (const Block& block : list) {
            const auto* current = std::get_if<List>(&block.kind);
            // For three bullet lists in a row this gives false, true, false, that is "-", "*",
            // "-". Any other block in between resets it, because previous_list then becomes null.
            // A list that renders empty still counts and toggles the value.
            alternate = current && previous_list && previous_list->ordered == current->ordered ? !alternate : false;
            std::string text = this->block(block, level, nesting, alternate);
            previous_list = current;
            if (text.empty()) continue;
            // tight is true for the children of a tight list item, whose blocks follow one another
            // without an empty line.
            if (!out.empty() && !tight) out += '\n';
            out += text;
        }
        return out;
    }

    // Each call builds a new CommonMarkInlines over the same footnotes_, so footnote numbers carry
    // on across the whole document.
    std::string inline_text(const Inlines& inlines, bool single_line = false, bool in_cell = false) {
        std::string out;
        CommonMarkInlines(footnotes_, single_line, in_cell).write(out, inlines);
        return out;
    }

    // A List is handled before the visit because only write_list takes `alternate`; the List
    // overload of write returns nothing and is not reached from here.
    std::string block(const Block& b, std::size_t level, int nesting, bool alternate) {
        if (auto* list = std::get_if<List>(&b.kind)) return write_list(*list, nesting, alternate);
        return std::visit([&](const auto& kind) { return write(kind, level, nesting); },
                          static_cast<const BlockKindVariant&>(b.kind));
    }

    // An empty string means that there is no block; every caller skips it, so a paragraph of white
    // space leaves no empty line behind.
    std::string paragraph(const Inlines& content) {
        std::string text = inline_text(content);
        std::string_view kept = trim_end(text);
        if (trim(kept).empty()) return {};
        text.resize(kept.size());
        // Leading white space would be dropped, or indent the paragraph into code.
        if (text.front() == ' ') text.replace(0, 1, "&#32;");
        else if (text.front() == '\t') text.replace(0, 1, "&#9;");
        return text + "\n";
    }

    // `title` is written on a single line.
    std::string heading(std::size_t level, std::string_view title) {
        // Levels above 6 are written as 6, the deepest heading CommonMark has.
        std::string out(std::min<std::size_t>(level, 6), '#');
        out += ' ';
        out += trim(title);
        out += '\n';
        return out;
    }

    std::string write(const Paragraph& p, std::size_t, int) { return paragraph(p.content); }

    std::string write(const Section& s, std::size_t level, int nesting) {
        // The title is forced onto one line, and the children's headings go one level deeper.
        std::string out = heading(level, inline_text(s.title, true));
        std::string inner = blocks(s.children, level + 1, nesting + 1, false);
        if (!inner.empty()) out += "\n" + inner;
        return out;
    }

    // Produces "**Label:** title", then an empty line and the content paragraph if it has any
    // text.
    std::string labelled(std::string_view label, const std::optional<Inlines>& title, const Inlines& content) {
        std::string out = "**";
        out += label;
        out += ":**";
        if (title) out += " " + inline_text(*title, true);
        out += '\n';
        std::string text = paragraph(content);
        if (!text.empty()) out += "\n" + text;
        return out;
    }

    std::string write(const SemanticBlock& s, std::size_t, int) {
        return labelled(kSemanticLabels[static_cast<int>(s.block_type)], s.title, s.content);
    }

    std::string write(const Callout& c, std::size_t, int) {
        // Every line of the label and its text is quoted, including the empty line between them,
        // which becomes ">".
        std::string inner = labelled(kCalloutLabels[static_cast<int>(c.callout_type)], std::nullopt, c.content);
        std::string out;
        append_prefixed(out, inner, "> ", "> ");
        return out;
    }

    // Rows shorter than `columns` are padded with empty cells, so that every row has the same
    // width as the delimiter row.
    void table_row(std::string& out, const Row& cells, std::size_t columns) {
        out += '|';
        for (std::size_t i = 0; i < columns; ++i) {
            out += ' ';
            // A cell holds one line.
            if (i < cells.size()) out += inline_text(cells[i], true, true);
            out += " |";
        }
        out += '\n';
    }

    std::string write(const Table& t, std::size_t, int) {
        // The width is the widest of the header and the rows: with two headers and a row of three
        // cells there are three columns, and the header gets an empty third cell. A table with no
        // cells at all writes nothing.
        std::size_t columns = t.headers.size();
        for (const Row& row : t.rows) columns = std::max(columns, row.size());
        if (columns == 0) return {};
        std::string out;
        table_row(out, t.headers, columns);
        out += '|';
        for (std::size_t i = 0; i < columns; ++i) out += " --- |";
        out += '\n';
        for (const Row& row : t.rows) table_row(out, row, columns);
        if (t.caption) out += "\n" + paragraph(*t.caption);
        return out;
    }

    // The destination goes in angle brackets with "<", ">" and "\" escaped, and line feeds become
    // spaces, so that it stays a single destination; an address that safe_url rejects ends up as
    // whatever that call returns in its place.
    std::string media(std::string_view prefix, std::string_view label, const std::optional<Inlines>& caption,
                      std::string_view src) {
        std::string out(prefix);
        out += '[';
        if (caption) out += inline_text(*caption);
        else out += label;
        out += "](";
        std::string_view safe = kwo_html::safe_url(src);
        out += '<';
        for (char c : safe) {
            if (c == '<' || c == '>' || c == '\\') out += '\\';
            out += c == '\n' ? ' ' : c;
        }
        out += ">)\n";
        return out;
    }

    std::string write(const Figure& f, std::size_t, int) {
        // A given alt text takes precedence over the caption; it is wrapped as a Text inline so
        // that it is escaped like any other text.
        if (f.meta.alt) return media("!", "", Inlines{Text{*f.meta.alt}}, f.src);
        return media("!", "", f.caption, f.src);
    }
    std::string write(const Audio& a, std::size_t, int) { return media("", "Audio", a.caption, a.src); }
    std::string write(const Video& v, std::size_t, int) { return media("", "Video", v.caption, v.src); }

    std::string write(const CodeBlock& c, std::size_t, int) {
        // A backtick fence's info string may not contain a backtick, so such a language needs a
        // tilde fence. fence_for makes the fence one mark longer than the longest run in the code,
        // and at least three: code holding "````" gets five backticks.
        bool tilde = c.lang && c.lang->find('`') != std::string::npos;
        std::string fence = fence_for(c.code, tilde ? '~' : '`', 3);
        std::string out = fence;
        if (c.lang) {
            // The info string is one line; a backslash would be read as an escape.
            for (char ch : *c.lang) out += ch == '\n' || ch == '\r' ? ' ' : ch;
        }
        out += '\n';
        out += c.code;
        // The closing fence has to start its own line, so code without a final line feed gets one.
        if (!c.code.empty() && !c.code.ends_with('\n')) out += '\n';
        out += fence;
        out += '\n';
        return out;
    }

    std::string write(const BlockQuote& q, std::size_t level, int nesting) {
        // At the cap the quote's content is returned without "> ", matching the flat output that
        // blocks produces for it.
        std::string inner = blocks(q.content, level, nesting + 1, false);
        if (nesting >= kMaxNesting) return inner;
        std::string out;
        // An empty quote is still written, as a bare ">", so that it does not disappear.
        if (inner.empty()) return ">\n";
        append_prefixed(out, inner, "> ", "> ");
        return out;
    }

    std::string write(const List&, std::size_t, int) { return {}; }  // written by write_list

    std::string write_list(const List& l, int nesting, bool alternate) {
        // Looseness decides both the empty line between items and the one between an item's text
        // and its children.
        bool loose = is_loose(l);
        std::string out;
        for (std::size_t n = 0; n < l.items.size(); ++n) {
            const ListItem& item = l.items[n];
            // Ordered items are numbered from 1 by position. A list that follows a list of the
            // same kind switches to ")" or "*", so that the two are not read as one list.
            std::string marker = l.ordered ? std::to_string(n + 1) + (alternate ? ") " : ". ") : (alternate ? "* " : "- ");
            std::string body = item_body(item, nesting, loose);
            if (n > 0 && loose) out += '\n';
            if (nesting >= kMaxNesting) {
                out += body;
                continue;
            }
            // An item with no content is a bare marker, its trailing space dropped.
            if (body.empty()) {
                out += trim_end(marker);
                out += '\n';
                continue;
            }
            // Continuation lines are indented to the marker's width: "10. " is four characters, so
            // they get four spaces and stay inside the item.
            append_prefixed(out, body, marker, std::string(marker.size(), ' '));
        }
        return out;
    }

    // The item's content is written as its first paragraph. Children restart at heading level 1,
    // and they are joined without empty lines in a tight list.
    std::string item_body(const ListItem& item, int nesting, bool loose) {
        std::string body = paragraph(item.content);
        std::string inner = blocks(item.children, 1, nesting + 1, !loose);
        if (!body.empty() && !inner.empty() && loose) body += '\n';
        return body + inner;
    }

    std::string write(const SkillBlock& s, std::size_t level, int nesting) {
        std::string out = skill_head(s, level);
        std::string inner = blocks(s.children, level + 1, nesting + 1, false);
        if (!inner.empty()) out += "\n" + inner;
        return out;
    }

    // The heading and text of a skill block, without its children.
    std::string skill_head(const SkillBlock& s, std::size_t level) {
        std::string title;
        // A Skill is headed by its title, else by its "name" attribute, else by "Skill"; other
        // types use their fixed heading, with ": title" added when they have one.
        if (s.skill_type == SkillBlockType::Skill) {
            if (s.title) title = inline_text(*s.title, true);
            else append_escaped_text(title, s.attrs.get("name").value_or("Skill"), true);
        } else {
            title = kSkillHeadings[static_cast<int>(s.skill_type)];
            if (s.title) title += ": " + inline_text(*s.title, true);
        }
        std::string out = heading(level, title);
        std::string text = paragraph(s.content);
        if (!text.empty()) out += "\n" + text;
        return out;
    }

    // "***" is used because, under a paragraph line with no empty line in between, as in a tight
    // item, "---" would be read as a setext heading underline.
    std::string write(const ThematicBreak&, std::size_t, int) { return "***\n"; }

    // Past the nesting cap: every block of the subtrees in document order without
    // recursion, containers reduced to their own line, an empty line between blocks.
    std::string flat(const Blocks& roots, std::size_t level) {
        using Entry = std::variant<const Block*, const ListItem*>;
        // Entries are pushed in reverse, so that popping the stack yields them in document order;
        // list items are stack entries too, because they are not Blocks.
        std::vector<Entry> pending;
        auto push_blocks = [&](const Blocks& list) {
            for (auto it = list.rbegin(); it != list.rend(); ++it) pending.push_back(&*it);
        };
        push_blocks(roots);
        std::string out;
        auto add = [&](std::string text) {
            if (text.empty()) return;
            if (!out.empty()) out += '\n';
            out += text;
        };
        while (!pending.empty()) {
            Entry entry = pending.back();
            pending.pop_back();
            // An item gives its content paragraph first, then its children, which are pushed to be
            // popped next.
            if (auto* item = std::get_if<const ListItem*>(&entry)) {
                add(paragraph((*item)->content));
                push_blocks((*item)->children);
                continue;
            }
            const Block& b = *std::get<const Block*>(entry);
            if (auto* section = std::get_if<Section>(&b.kind)) {
                add(heading(level, inline_text(section->title, true)));
                push_blocks(section->children);
            } else if (auto* skill = std::get_if<SkillBlock>(&b.kind)) {
                add(skill_head(*skill, level));
                push_blocks(skill->children);
            } else if (auto* quote = std::get_if<BlockQuote>(&b.kind)) {
                // A quote writes nothing of its own; only its content is kept.
                push_blocks(quote->content);
            } else if (auto* list = std::get_if<List>(&b.kind)) {
                for (auto it = list->items.rbegin(); it != list->items.rend(); ++it) pending.push_back(&*it);
            } else {
                // Leaf blocks go through the normal writers with nesting 0. A List never gets
                // here, so every block in the flat output keeps the same heading level.
                add(block(b, level, 0, false));
            }
        }
        return out;
    }

    // Footnote bodies in the order in which the inline writer met them.
    std::vector<std::string> footnotes_;
};

}  // namespace

// A new writer on each call, so footnote numbering starts at 1 for every document.
std::string render_commonmark(const Document& doc) { return CommonMarkWriter().document(doc); }

}  // namespace kwo_markdown
