/*
 * Renders a Document as Markdown in one streaming pass: a BlockCursor reports entering and leaving
 * each block and list item, and MarkdownWriter keeps a stack of Frames, one for each open
 * container. Each block learns its separator, heading level and indentation from the frame on top.
 * Output goes through PrefixedText, whose quote and indent levels are opened as blocks are entered
 * and closed as their frames are popped, the last opened being closed first. A skill writes its
 * Step children as a single list when it is entered, and the cursor then skips those steps.
 */
#include "emitter.hpp"

#include <cmath>
#include <cstdio>
#include <variant>
#include <vector>

#include "../kwo_core/cursor.hpp"
#include "../kwo_core/text.hpp"
#include "../kwo_core/type_table.hpp"
#include "../kwo_core/unicode.hpp"
#include "prefixed_text.hpp"

namespace kwo_markdown {

namespace {

using namespace kwo_core;

// Whole seconds, a tie going to the even number.
void append_seconds(std::string& out, double seconds) {
    // NaN and the infinities are written by name. The 400-byte buffer holds "%.0f" of any finite
    // double, since the largest one has 309 integer digits.
    if (std::isnan(seconds)) { out.append("NaN"); return; }
    if (std::isinf(seconds)) { out.append(seconds < 0 ? "-inf" : "inf"); return; }
    char buf[400];
    // Under the default rounding mode, "%.0f" rounds a tie to the even number: 2.5 gives "2" and
    // 3.5 gives "4".
    int n = std::snprintf(buf, sizeof buf, "%.0f", seconds);
    out.append(buf, static_cast<std::size_t>(n));
}

std::string_view skill_name(const SkillBlock& s) {
    if (auto name = s.attrs.get("name")) return *name;
    return "Skill";
}

// What the writer knows of each open container while the cursor is inside it.
struct Frame {
    // Only the writer fills a frame: place and the write overloads set its fields, and it is
    // pushed only for containers.
    enum Kind { Document, Section, Skill, Quote, List, Item } kind = Document;
    // At document level place returns 2 whatever this holds, so top-level headings start at "##",
    // beneath the "#" title.
    std::size_t child_depth = 2;  // heading level of the blocks inside
    std::size_t indent = 0;       // of a list's item lines
    bool ordered = false;
    bool lists_steps = false;     // a skill, whose steps are written as one list
    bool owns_indent = false;     // a list item's child: it opened an indented level
};

class MarkdownWriter {
public:
    explicit MarkdownWriter(std::string& out) : out_(out) {}

    // Unlike the commonmark output, the title is written even when it is blank. The bottom
    // Document frame is never popped.
    void emit_markdown(const Document& doc) {
        if (auto it = doc.metadata.find("title"); it != doc.metadata.end()) {
            out_.write("# ");
            out_.write(trim(it->second));
            out_.write("\n");
        }
        frames_.push_back({});
        for (BlockCursor cursor(doc.blocks); cursor.next();) {
            // An item's frame is popped directly on exit, because an item opens no prefix that
            // would need closing.
            if (cursor.node().item) {
                if (cursor.entering()) enter_item(*cursor.node().item, cursor.index());
                else frames_.pop_back();
            } else if (cursor.entering()) {
                enter_block(*cursor.node().block, cursor);
            } else {
                exit_container();
            }
        }
        // Called once, after the last event.
        out_.finish();
    }

private:
    // An empty line between blocks, whatever the text already ends with.
    void separate() {
        // Adds one or two line feeds, depending on how many the output already ends with, so that
        // exactly one empty line results.
        if (out_.ends_with_blank_line()) return;
        out_.write(out_.ends_with_line_feed() ? "\n" : "\n\n");
    }

    // scratch_ is reused by each call, so inline text is rendered into a cleared buffer before it
    // is written.
    void md(const Inlines& inlines) {
        scratch_.clear();
        append_inlines_text(scratch_, inlines, TextStyle::Markdown);
        out_.write(scratch_);
    }

    // What stands before a block in its container; the heading level it takes.
    std::size_t place(const Block& b, std::size_t index, Frame& frame) {
        const Frame& parent = frames_.back();
        switch (parent.kind) {
            case Frame::Document:
                // The first block of a document with no title has nothing before it, so the output
                // does not start with an empty line.
                if (index > 0 || !out_.empty()) separate();
                return 2;
            case Frame::Section:
            case Frame::Skill:
                separate();
                return parent.child_depth;
            case Frame::Quote:
                // Children of a quote are separated by a single line feed, not by an empty line.
                if (index > 0) out_.write("\n");
                return 2;
            case Frame::Item:
                // For an item at indent 0, a nested list gets indent 2, so its lines start "  - ".
                // Any other child opens an indent level, which has to be closed again when that
                // block ends.
                if (std::holds_alternative<kwo_core::List>(b.kind)) {
                    frame.indent = parent.indent + 2;
                } else {
                    out_.open_indent(parent.indent + 2);
                    frame.owns_indent = true;
                }
                return 2;
            case Frame::List: break;
        }
        return 2;
    }

    void enter_block(const Block& b, BlockCursor& cursor) {
        // Steps were already written by write_steps when their skill was entered, so their whole
        // subtrees are skipped here.
        if (frames_.back().lists_steps && is_step(b)) return cursor.skip_subtree();
        Frame frame;
        std::size_t depth = place(b, cursor.index(), frame);
        std::visit([&](const auto& kind) { write(kind, depth, frame); },
                   static_cast<const BlockKindVariant&>(b.kind));
        // A leaf pushes no frame, so an indent it opened is closed right away rather than in
        // exit_container.
        if (cursor.is_container()) frames_.push_back(frame);
        else if (frame.owns_indent) out_.close();
    }

    void exit_container() {
        // The frame is copied before it is popped. A quote inside an item closes its quote prefix
        // first and then the indent opened before it, the reverse of the order of opening.
        Frame frame = frames_.back();
        frames_.pop_back();
        if (frame.kind == Frame::Quote) out_.close();
        if (frame.owns_indent) out_.close();
    }

    void enter_item(const ListItem& item, std::size_t index) {
        const Frame& list = frames_.back();
        // The item's content goes on the marker line. Its frame keeps the list's indent, which
        // place adds 2 to for the item's children.
        out_.write(list.indent, ' ');
        if (list.ordered) {
            out_.write(std::to_string(index + 1));
            out_.write(". ");
        } else {
            out_.write("- ");
        }
        md(item.content);
        out_.write("\n");
        Frame frame;
        frame.kind = Frame::Item;
        frame.indent = list.indent;
        frames_.push_back(frame);
    }

    static bool is_step(const Block& b) {
        const auto* step = std::get_if<SkillBlock>(&b.kind);
        return step && step->skill_type == SkillBlockType::Step;
    }

    void write(const Paragraph& p, std::size_t, Frame&) {
        md(p.content);
        out_.write("\n");
    }

    void write(const Section& s, std::size_t depth, Frame& frame) {
        out_.write(depth, '#');
        out_.write(" ");
        md(s.title);
        out_.write("\n");
        frame.kind = Frame::Section;
        frame.child_depth = depth + 1;
    }

    void write(const SemanticBlock& s, std::size_t, Frame&) {
        out_.write("**");
        // Labels come from the type table's json names.
        out_.write(row_of(s.block_type).json);
        out_.write(":**");
        if (s.title) {
            out_.write(" ");
            md(*s.title);
        }
        out_.write("\n\n");
        md(s.content);
        out_.write("\n");
    }

    void write(const Callout& c, std::size_t, Frame&) {
        out_.write("> **");
        out_.write(row_of(c.callout_type).json);
        out_.write(":** ");
        md(c.content);
        out_.write("\n");
    }

    void table_row(const Row& cells) {
        out_.write("|");
        for (const Cell& cell : cells) {
            out_.write(" ");
            md(cell);
            out_.write(" |");
        }
        out_.write("\n");
    }

    void write(const Table& t, std::size_t, Frame&) {
        table_row(t.headers);
        out_.write("|");
        // The delimiter row follows the header's cell count only; body rows are written with
        // however many cells they hold.
        for (std::size_t i = 0; i < t.headers.size(); ++i) out_.write(" --- |");
        out_.write("\n");
        for (const Row& row : t.rows) table_row(row);
    }

    void write(const Figure& f, std::size_t, Frame&) {
        out_.write("![");
        // The alt text is written as it is, and so is the source address; only the caption goes
        // through Markdown inline rendering.
        if (f.meta.alt) out_.write(*f.meta.alt);
        else if (f.caption) md(*f.caption);
        out_.write("](");
        out_.write(f.src);
        out_.write(")\n");
    }

    template <class Media>
    void media_link(const Media& m, std::string_view label) {
        out_.write("[");
        if (m.caption) md(*m.caption);
        else out_.write(label);
        // A duration is added to the link text: 90.5 seconds gives " (90s)", by the rule in
        // append_seconds.
        if (m.meta.duration) {
            out_.write(" (");
            scratch_.clear();
            append_seconds(scratch_, *m.meta.duration);
            out_.write(scratch_);
            out_.write("s)");
        }
        out_.write("](");
        out_.write(m.src);
        out_.write(")\n");
    }

    void write(const Audio& a, std::size_t, Frame&) { media_link(a, "Audio"); }
    void write(const Video& v, std::size_t, Frame&) { media_link(v, "Video"); }

    void write(const CodeBlock& c, std::size_t, Frame&) {
        out_.write("```");
        if (c.lang) out_.write(*c.lang);
        out_.write("\n");
        // Trailing white space of the code is dropped, and the fence is always three backticks.
        out_.write(trim_end(c.code));
        out_.write("\n```\n");
    }

    void write(const BlockQuote&, std::size_t, Frame& frame) {
        frame.kind = Frame::Quote;
        out_.open_quote();
    }

    void write(const List& l, std::size_t, Frame& frame) {
        frame.kind = Frame::List;
        frame.ordered = l.ordered;
    }

    void write(const SkillBlock& s, std::size_t depth, Frame& frame) {
        out_.write(depth, '#');
        out_.write(" ");
        // A skill is headed by its own name, other skill blocks by their type's heading.
        if (s.skill_type != SkillBlockType::Skill) out_.write(row_of(s.skill_type).markdown);
        else if (s.title) md(*s.title);
        else out_.write(skill_name(s));
        out_.write("\n");
        if (!s.content.empty()) {
            out_.write("\n");
            md(s.content);
            out_.write("\n");
        }
        frame.kind = Frame::Skill;
        frame.child_depth = depth + 1;
        // Only a Skill lists its steps; the flag makes enter_block skip Step children once the
        // cursor reaches them.
        if (s.skill_type == SkillBlockType::Skill) {
            frame.lists_steps = true;
            write_steps(s, depth);
        }
    }

    // A skill lists its steps as one numbered list under "Steps"; other children follow.
    void write_steps(const SkillBlock& s, std::size_t depth) {
        // Steps are written when the skill is entered, before the cursor has visited any child, so
        // they come before the skill's other children. For a skill at depth 2 this gives "###
        // Steps".
        bool has_steps = false;
        for (const Block& child : s.children) {
            if (!is_step(child)) continue;
            const auto& step = std::get<SkillBlock>(child.kind);
            if (!has_steps) {
                out_.write("\n");
                out_.write(depth + 1, '#');
                out_.write(" Steps\n\n");
                has_steps = true;
            }
            auto order = step.attrs.get("order");
            // Each step is numbered by its "order" attribute, written as given, or "1" when it has
            // none.
            out_.write(order ? *order : "1");
            out_.write(". ");
            md(step.content);
            out_.write("\n");
        }
    }

    void write(const ThematicBreak&, std::size_t, Frame&) { out_.write("---\n"); }

    // Every write goes through this, so that the open quote and indent prefixes are applied to it.
    PrefixedText out_;
    std::vector<Frame> frames_;
    std::string scratch_;
};

}  // namespace

// The writer writes into `out` through its PrefixedText, and the result is read back only after
// emit_markdown has called finish.
std::string render_markdown(const kwo_core::Document& doc) {
    std::string out;
    MarkdownWriter(out).emit_markdown(doc);
    return out;
}

}  // namespace kwo_markdown
