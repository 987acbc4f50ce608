#include "emitter.hpp"

#include <cmath>
#include <cstdio>
#include <variant>
#include <vector>

#include "../kwo_core/depth_limits.hpp"
#include "../kwo_core/text.hpp"
#include "../kwo_core/type_table.hpp"
#include "../kwo_core/unicode.hpp"

namespace kwo_markdown {

namespace {

using namespace kwo_core;

// Containers (sections, skill blocks, quotes, lists) nested deeper than this are written
// flat: their blocks keep their text and order, but no further heading levels, quote
// prefixes or list indentation, so the writer's own nesting stays bounded.
constexpr int kMaxNesting = limits::kMarkdownRenderNesting;

void append_md(std::string& out, const Inlines& inlines) {
    append_inlines_text(out, inlines, TextStyle::Markdown);
}

void append_heading_marks(std::string& out, std::size_t depth) {
    out.append(depth, '#');
    out.push_back(' ');
}

// An empty line between blocks, whatever the output already ends with.
void separate(std::string& out) {
    if (out.ends_with("\n\n")) return;
    out.append(out.ends_with('\n') ? "\n" : "\n\n");
}

void remove_trailing_space(std::string& out) { out.resize(trim_end(out).size()); }

// Calls `line` for each line of `text`, a carriage return before the line feed dropped;
// a final line feed does not start another line.
template <class Line>
void for_each_line(std::string_view text, Line&& line) {
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view current = text.substr(0, nl);
        if (nl != std::string_view::npos && current.ends_with('\r')) current.remove_suffix(1);
        line(current);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
}

// Whole seconds, a tie going to the even number.
void append_seconds(std::string& out, double seconds) {
    if (std::isnan(seconds)) { out.append("NaN"); return; }
    if (std::isinf(seconds)) { out.append(seconds < 0 ? "-inf" : "inf"); return; }
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, "%.0f", seconds);
    out.append(buf, static_cast<std::size_t>(n));
}

std::string_view skill_name(const SkillBlock& s) {
    if (auto name = s.attrs.get("name")) return *name;
    return "Skill";
}

class MarkdownWriter {
public:
    void emit_markdown(std::string& out, const Document& doc) {
        if (auto it = doc.metadata.find("title"); it != doc.metadata.end()) {
            out.append("# ");
            out.append(trim(it->second));
            out.push_back('\n');
        }
        for (std::size_t i = 0; i < doc.blocks.size(); ++i) {
            if (i > 0 || !out.empty()) separate(out);
            emit_block(out, doc.blocks[i], 2, 0);
        }
        if (out.empty()) return;
        remove_trailing_space(out);
        out.push_back('\n');
    }

private:
    void emit_block(std::string& out, const Block& b, std::size_t depth, int nesting) {
        if (nesting > kMaxNesting) return flat(out, b, depth);
        std::visit([&](const auto& kind) { write(out, kind, depth, nesting); },
                   static_cast<const BlockKindVariant&>(b.kind));
    }

    void children(std::string& out, const Blocks& blocks, std::size_t depth, int nesting) {
        for (const Block& child : blocks) {
            separate(out);
            emit_block(out, child, depth, nesting);
        }
    }

    void write(std::string& out, const Paragraph& p, std::size_t, int) {
        append_md(out, p.content);
        out.push_back('\n');
    }

    void write(std::string& out, const Section& s, std::size_t depth, int nesting) {
        append_heading_marks(out, depth);
        append_md(out, s.title);
        out.push_back('\n');
        children(out, s.children, depth + 1, nesting + 1);
    }

    void write(std::string& out, const SemanticBlock& s, std::size_t, int) {
        out.append("**");
        out.append(row_of(s.block_type).json);
        out.append(":**");
        if (s.title) {
            out.push_back(' ');
            append_md(out, *s.title);
        }
        out.append("\n\n");
        append_md(out, s.content);
        out.push_back('\n');
    }

    void write(std::string& out, const Callout& c, std::size_t, int) {
        out.append("> **");
        out.append(row_of(c.callout_type).json);
        out.append(":** ");
        append_md(out, c.content);
        out.push_back('\n');
    }

    static void table_row(std::string& out, const Row& cells) {
        out.push_back('|');
        for (const Cell& cell : cells) {
            out.push_back(' ');
            append_md(out, cell);
            out.append(" |");
        }
        out.push_back('\n');
    }

    void write(std::string& out, const Table& t, std::size_t, int) {
        table_row(out, t.headers);
        out.push_back('|');
        for (std::size_t i = 0; i < t.headers.size(); ++i) out.append(" --- |");
        out.push_back('\n');
        for (const Row& row : t.rows) table_row(out, row);
    }

    void write(std::string& out, const Figure& f, std::size_t, int) {
        out.append("![");
        if (f.meta.alt) out.append(*f.meta.alt);
        else if (f.caption) append_md(out, *f.caption);
        out.append("](");
        out.append(f.src);
        out.append(")\n");
    }

    template <class Media>
    static void media_link(std::string& out, const Media& m, std::string_view label) {
        out.push_back('[');
        if (m.caption) append_md(out, *m.caption);
        else out.append(label);
        if (m.meta.duration) {
            out.append(" (");
            append_seconds(out, *m.meta.duration);
            out.append("s)");
        }
        out.append("](");
        out.append(m.src);
        out.append(")\n");
    }

    void write(std::string& out, const Audio& a, std::size_t, int) { media_link(out, a, "Audio"); }
    void write(std::string& out, const Video& v, std::size_t, int) { media_link(out, v, "Video"); }

    void write(std::string& out, const CodeBlock& c, std::size_t, int) {
        out.append("```");
        if (c.lang) out.append(*c.lang);
        out.push_back('\n');
        out.append(trim_end(c.code));
        out.append("\n```\n");
    }

    void write(std::string& out, const BlockQuote& q, std::size_t, int nesting) {
        std::string inner;
        for (std::size_t i = 0; i < q.content.size(); ++i) {
            if (i > 0) inner.push_back('\n');
            emit_block(inner, q.content[i], 2, nesting + 1);
        }
        remove_trailing_space(inner);
        for_each_line(inner, [&](std::string_view line) {
            out.append(line.empty() ? ">" : "> ");
            out.append(line);
            out.push_back('\n');
        });
    }

    void write(std::string& out, const List& l, std::size_t, int nesting) {
        emit_list(out, l.items, l.ordered, 0, nesting + 1);
    }

    void emit_list(std::string& out, const std::vector<ListItem>& items, bool ordered, std::size_t indent,
              int nesting) {
        for (std::size_t n = 0; n < items.size(); ++n) {
            const ListItem& item = items[n];
            out.append(indent, ' ');
            if (ordered) {
                out.append(std::to_string(n + 1));
                out.append(". ");
            } else {
                out.append("- ");
            }
            append_md(out, item.content);
            out.push_back('\n');
            for (const Block& child : item.children) {
                const auto* nested = std::get_if<List>(&child.kind);
                if (nested && nesting <= kMaxNesting) {
                    emit_list(out, nested->items, nested->ordered, indent + 2, nesting + 1);
                    continue;
                }
                std::string inner;
                emit_block(inner, child, 2, nesting + 1);
                for_each_line(inner, [&](std::string_view line) {
                    out.append(indent + 2, ' ');
                    out.append(line);
                    out.push_back('\n');
                });
            }
        }
    }

    void skill_heading(std::string& out, const SkillBlock& s, std::size_t depth) {
        append_heading_marks(out, depth);
        // A skill is headed by its own name, other skill blocks by their type's heading.
        if (s.skill_type != SkillBlockType::Skill) out.append(row_of(s.skill_type).markdown);
        else if (s.title) append_md(out, *s.title);
        else out.append(skill_name(s));
        out.push_back('\n');
        if (!s.content.empty()) {
            out.push_back('\n');
            append_md(out, s.content);
            out.push_back('\n');
        }
    }

    void write(std::string& out, const SkillBlock& s, std::size_t depth, int nesting) {
        skill_heading(out, s, depth);
        if (s.skill_type != SkillBlockType::Skill) return children(out, s.children, depth + 1, nesting + 1);
        // A skill lists its steps as one numbered list under "Steps"; other children follow.
        bool has_steps = false;
        for (const Block& child : s.children) {
            const auto* step = std::get_if<SkillBlock>(&child.kind);
            if (!step || step->skill_type != SkillBlockType::Step) continue;
            if (!has_steps) {
                out.push_back('\n');
                out.append(depth + 1, '#');
                out.append(" Steps\n\n");
                has_steps = true;
            }
            auto order = step->attrs.get("order");
            out.append(order ? *order : "1");
            out.append(". ");
            append_md(out, step->content);
            out.push_back('\n');
        }
        for (const Block& child : s.children) {
            const auto* step = std::get_if<SkillBlock>(&child.kind);
            if (step && step->skill_type == SkillBlockType::Step) continue;
            separate(out);
            emit_block(out, child, depth + 1, nesting + 1);
        }
    }

    void write(std::string& out, const ThematicBreak&, std::size_t, int) { out.append("---\n"); }

    // Past the nesting cap: every block of the subtree in document order, containers
    // reduced to their own line, one empty line between blocks.
    void flat(std::string& out, const Block& root, std::size_t depth) {
        using Entry = std::variant<const Block*, const ListItem*>;
        std::vector<Entry> pending{&root};
        const std::size_t start = out.size();
        auto push_blocks = [&](const Blocks& blocks) {
            for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) pending.push_back(&*it);
        };
        while (!pending.empty()) {
            Entry entry = pending.back();
            pending.pop_back();
            if (out.size() > start) separate(out);
            if (auto* item = std::get_if<const ListItem*>(&entry)) {
                out.append("- ");
                append_md(out, (*item)->content);
                out.push_back('\n');
                push_blocks((*item)->children);
                continue;
            }
            const Block& b = *std::get<const Block*>(entry);
            if (auto* s = std::get_if<Section>(&b.kind)) {
                append_heading_marks(out, depth);
                append_md(out, s->title);
                out.push_back('\n');
                push_blocks(s->children);
            } else if (auto* k = std::get_if<SkillBlock>(&b.kind)) {
                skill_heading(out, *k, depth);
                push_blocks(k->children);
            } else if (auto* q = std::get_if<BlockQuote>(&b.kind)) {
                push_blocks(q->content);
            } else if (auto* l = std::get_if<List>(&b.kind)) {
                for (auto it = l->items.rbegin(); it != l->items.rend(); ++it) pending.push_back(&*it);
            } else {
                std::visit([&](const auto& kind) { write(out, kind, depth, 0); },
                           static_cast<const BlockKindVariant&>(b.kind));
            }
        }
    }
};

}  // namespace

std::string render_markdown(const kwo_core::Document& doc) {
    std::string out;
    MarkdownWriter().emit_markdown(out, doc);
    return out;
}

}  // namespace kwo_markdown
