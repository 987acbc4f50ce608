// The block writer of the aggressive mode: "@" tags, "#" headings, no closing lines.
#include "emit_mode.hpp"

namespace kwo_lml {

using namespace kwo_core;

namespace {

class AggressiveWriter {
public:
    explicit AggressiveWriter(std::string& out) : out_(out), plain_(out) {}

    void write(BlockRun run);

private:
    void block(const Block& b, std::size_t depth);
    void section(const Section& s, std::size_t depth);
    void semantic(const SemanticBlock& s);
    void table(const Table& t);
    template <typename Media>
    void media(std::string_view opening, const Media& m);
    void code(const CodeBlock& c);
    void skill(const SkillBlock& s, std::size_t depth);
    void push_children(const Blocks& children, std::size_t depth, bool quoted = false) {
        BlockRun run = BlockRun::of_blocks(children, depth);
        run.quoted = quoted;
        stack_.push_back(run);
    }

    std::string& out_;
    PlainText plain_;
    std::vector<BlockRun> stack_;
};

void AggressiveWriter::write(BlockRun run) {
    stack_.push_back(run);
    while (!stack_.empty()) {
        BlockRun& top = stack_.back();
        if (top.next != top.end) {
            if (top.quoted) out_ += "> ";
            block(*top.next++, top.depth + 1);  // may push: `top` is not used after
        } else if (top.next_item != top.end_item) {
            const ListItem& item = *top.next_item++;
            emit_item_line(plain_, top, item);
            push_children(item.children, top.depth);
        } else {
            out_ += top.close_tail;
            stack_.pop_back();
        }
    }
}

// `depth` is the block's own depth (a top-level block has 1); nested blocks are given
// it and add their own one.
void AggressiveWriter::block(const Block& b, std::size_t depth) {
    const BlockKind& kind = b.kind;
    if (const auto* p = std::get_if<Paragraph>(&kind)) {
        plain_.write(p->content);
        out_ += "\n\n";
    } else if (const auto* s = std::get_if<Section>(&kind)) {
        section(*s, depth);
    } else if (const auto* s = std::get_if<SemanticBlock>(&kind)) {
        semantic(*s);
    } else if (const auto* c = std::get_if<Callout>(&kind)) {
        out_ += "> [";
        out_ += callout_tag(c->callout_type);
        out_ += "] ";
        plain_.write(c->content);
        out_ += "\n\n";
    } else if (const auto* t = std::get_if<Table>(&kind)) {
        table(*t);
    } else if (const auto* f = std::get_if<Figure>(&kind)) {
        media("@fig(src=", *f);
    } else if (const auto* a = std::get_if<Audio>(&kind)) {
        media("@audio(src=", *a);
    } else if (const auto* v = std::get_if<Video>(&kind)) {
        media("@vid(src=", *v);
    } else if (const auto* c = std::get_if<CodeBlock>(&kind)) {
        code(*c);
    } else if (const auto* q = std::get_if<BlockQuote>(&kind)) {
        push_children(q->content, depth, true);
    } else if (const auto* l = std::get_if<List>(&kind)) {
        stack_.push_back(BlockRun::of_items(*l, depth));
    } else if (const auto* s = std::get_if<SkillBlock>(&kind)) {
        skill(*s, depth);
    } else {
        out_ += "---\n\n";
    }
}

void AggressiveWriter::section(const Section& s, std::size_t depth) {
    out_.append(depth, '#');
    out_ += ' ';
    plain_.write(s.title);
    out_ += '\n';
    push_children(s.children, depth);
}

void AggressiveWriter::semantic(const SemanticBlock& s) {
    out_ += '@';
    out_ += semantic_block_name(s.block_type);
    out_ += ": ";
    if (s.title) {
        plain_.write(*s.title);
        out_ += " \u2014 ";
    }
    plain_.write(s.content);
    out_ += "\n\n";
}

void AggressiveWriter::table(const Table& t) {
    out_ += "@table:";
    if (t.caption) {
        out_ += ' ';
        plain_.write(*t.caption);
    }
    out_ += '\n';
    emit_table_rows(plain_, t.headers, t.rows);
    out_ += '\n';
}

template <typename Media>
void AggressiveWriter::media(std::string_view opening, const Media& m) {
    out_ += opening;
    out_ += m.src;
    emit_media_meta_aggressive(out_, m.meta);
    emit_attrs_aggressive(out_, m.attrs);
    out_ += ')';
    if (m.caption) {
        out_ += ": ";
        plain_.write(*m.caption);
    }
    out_ += "\n\n";
}

void AggressiveWriter::code(const CodeBlock& c) {
    out_ += "```";
    if (c.lang) out_ += *c.lang;
    out_ += '\n';
    out_ += c.code;
    if (c.code.empty() || c.code.back() != '\n') out_ += '\n';
    out_ += "```\n\n";
}

void AggressiveWriter::skill(const SkillBlock& s, std::size_t depth) {
    out_ += skill_block_tag_aggressive(s.skill_type);
    emit_attrs_aggressive(out_, s.attrs);
    if (s.title) {
        // Title and content share one line.
        out_ += ": ";
        plain_.write(*s.title);
        if (!s.content.empty()) {
            out_ += ' ';
            plain_.write(s.content);
        }
    } else if (!s.content.empty() || !s.children.empty()) {
        out_ += ':';
        if (!s.content.empty()) {
            // With children below, the content gets a line of its own under the tag.
            out_ += s.children.empty() ? ' ' : '\n';
            plain_.write(s.content);
        }
    }
    out_ += '\n';
    push_children(s.children, depth);
}

}  // namespace

void write_run_aggressive(std::string& out, BlockRun run) { AggressiveWriter(out).write(run); }
}  // namespace kwo_lml
