// The block writer of the aggressive mode: "@" tags, "#" headings, no closing lines.
#include "emit_mode.hpp"

namespace kwo_lml {

using namespace kwo_core;

namespace {

// Walks a block run in one loop over a block cursor, keeping a stack of frames for the open
// containers instead of recursing. `write` drives the walk, `block` writes each entered block, and
// each private helper writes one kind of block.
class AggressiveWriter {
public:
    explicit AggressiveWriter(std::string& out) : out_(out), plain_(out) {}

    void write(BlockTree::Run blocks, std::size_t depth);

private:
    // What the writer keeps of each open container.
    struct Frame {
        std::size_t depth;  // of the blocks it holds, less one
        bool quoted;        // each block it holds starts with "> "
        bool list;          // ends with an empty line
        bool ordered;
    };

    void block(const Block& b, std::size_t depth);
    void section(const Section& s, std::size_t depth);
    void semantic(const SemanticBlock& s);
    void table(const Table& t);
    template <typename Media>
    void media(std::string_view opening, const Media& m);
    void code(const CodeBlock& c);
    void skill(const SkillBlock& s);

    std::string& out_;
    PlainText plain_;
    std::vector<Frame> frames_;
};

void AggressiveWriter::write(BlockTree::Run blocks, std::size_t depth) {
    // The root frame stands for the caller's container, so top-level blocks get depth + 1. With 0,
    // a top-level section is written as "# Title".
    frames_.assign(1, {depth, false, false, false});
    for (BlockCursor cursor(blocks); cursor.next();) {
        BlockTree::Node node = cursor.node();
        // A leaving event pops the innermost frame, so each container entered must have pushed
        // exactly one frame. Items always push one; blocks push one only when the cursor reports
        // them as containers.
        if (!cursor.entering()) {
            if (frames_.back().list) out_ += '\n';  // every list ends with an empty line
            frames_.pop_back();
            continue;
        }
        const Frame& parent = frames_.back();
        // The item's frame copies the list's depth, so blocks inside the item get the list's depth
        // plus one, as if the list held them directly.
        if (node.item) {
            emit_item_line(plain_, parent.ordered, cursor.index(), *node.item);
            frames_.push_back({parent.depth, false, false, false});
            continue;
        }
        const Block& b = *node.block;
        std::size_t own = parent.depth + 1;
        // The quote prefix is written once, before the block's first line.
        if (parent.quoted) out_ += "> ";
        block(b, own);
        if (!cursor.is_container()) continue;
        const auto* list = std::get_if<List>(&b.kind);
        // The frame records the container's own depth, whether its children take "> ", and, for a
        // list, whether the item lines are numbered.
        frames_.push_back({own, std::holds_alternative<BlockQuote>(b.kind), list != nullptr,
                           list && list->ordered});
    }
}

// `depth` is the block's own depth (a top-level block has 1); nested blocks are given
// it and add their own one.
void AggressiveWriter::block(const Block& b, std::size_t depth) {
    const BlockKind& kind = b.kind;
    // Lists and quotes write nothing here: their items and children carry the output, and a
    // quote's marker comes from its frame.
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
    } else if (const auto* s = std::get_if<SkillBlock>(&kind)) {
        skill(*s);
    } else if (std::holds_alternative<ThematicBreak>(kind)) {
        out_ += "---\n\n";
    }
}

// One '#' per level of depth. A section inside a top-level section, written from depth 0, gets "##
// Title".
void AggressiveWriter::section(const Section& s, std::size_t depth) {
    out_.append(depth, '#');
    out_ += ' ';
    plain_.write(s.title);
    out_ += '\n';
}

// Writes "@name: title — content" on one line, where the name is the row's source field. Without a
// title the dash is left out.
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

// The src is written bare, without the quoting that emit_attr_value gives alt and poster. Any
// attributes follow in their own parentheses, before the closing one.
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

// The closing fence always starts its own line. Empty code gives the opening fence line, one empty
// line and "```".
void AggressiveWriter::code(const CodeBlock& c) {
    out_ += "```";
    if (c.lang) out_ += *c.lang;
    out_ += '\n';
    out_ += c.code;
    if (c.code.empty() || c.code.back() != '\n') out_ += '\n';
    out_ += "```\n\n";
}

// With a title, everything goes on one line: "TAG(attrs): title content". Without a title, ":" is
// written only when there is content or there are children. Content follows ": " when there are no
// children and goes on the next line when there are. With neither, the tag stands alone on its
// line.
void AggressiveWriter::skill(const SkillBlock& s) {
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
}

}  // namespace

// A fresh writer is built for each call, so no frames carry over between calls.
void write_blocks_aggressive(std::string& out, BlockTree::Run blocks, std::size_t depth) {
    AggressiveWriter(out).write(blocks, depth);
}

}  // namespace kwo_lml
