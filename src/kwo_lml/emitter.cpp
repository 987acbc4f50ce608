// The LML document frame and the block writer of the bracket modes (0 to 3).
#include "emitter.hpp"

#include "../kwo_core/type_table.hpp"
#include "emit_mode.hpp"

namespace kwo_lml {

using namespace kwo_core;

namespace {

// Written first in the conservative and moderate modes so a reader can expand the short tags. The
// static_assert below checks it against the type table at compile time.
constexpr std::string_view kLegend =
    "# Tags: SK=Skill ST=Step VER=Verify PRE=Precondition OC=OutputContract DEC=Decision "
    "TL=Tool FB=Fallback RF=RedFlag EX=Example CL=Claim EV=Evidence DEF=Definition "
    "THM=Theorem ASM=Assumption RES=Result CON=Conclusion REQ=Requirement "
    "REC=Recommendation N=Note W=Warning I=Info T=Tip\n";

// True when `legend` holds " tag=name" followed by a space or the line's end.
constexpr bool legend_names(std::string_view legend, std::string_view tag, std::string_view name) {
    // Tries each occurrence of the tag and needs a space before it, then "=" and the name, then a
    // space or line feed. For tag "T" and name "Tip", "ST=Step" fails on the "S" before it,
    // "TL=Tool" fails on the missing "=", and " T=Tip\n" matches.
    for (std::size_t at = legend.find(tag); at != std::string_view::npos; at = legend.find(tag, at + 1)) {
        std::string_view rest = legend.substr(at + tag.size());
        if (legend[at - 1] != ' ' || !rest.starts_with('=') || !rest.substr(1).starts_with(name)) continue;
        char after = rest[1 + name.size()];
        if (after == ' ' || after == '\n') return true;
    }
    return false;
}

// The legend names every short tag the table gives, with the type's name: the skill types
// up to Example, every semantic type and every callout type.
constexpr bool legend_follows_table() {
    // The loop stops at the first row whose type compares greater than Example, since later skill
    // types are not in the legend. This relies on the rows following the enum's order.
    for (const auto& row : kSkillTypes) {
        if (row.type > SkillBlockType::Example) break;
        if (!legend_names(kLegend, row.lml_short, row.json)) return false;
    }
    for (const auto& row : kSemanticTypes)
        if (!legend_names(kLegend, row.lml_short, row.json)) return false;
    for (const auto& row : kCalloutTypes)
        if (!legend_names(kLegend, row.lml_short, row.json)) return false;
    return true;
}
// Changing a short tag or name in the table without changing the legend stops the build.
static_assert(legend_follows_table());

// The legend and short tags go together in modes 2 and 3. By the enum's numeric order, the [DOC]
// frame covers modes 0 to 2, so the moderate mode writes "#key: value" metadata instead.
bool has_legend(Mode mode) { return mode == Mode::Conservative || mode == Mode::Moderate; }
bool has_doc_frame(Mode mode) { return mode <= Mode::Conservative; }
bool has_short_tags(Mode mode) { return mode == Mode::Conservative || mode == Mode::Moderate; }

// Writes blocks in modes 0 to 3: "[TAG attrs] title" headers, closing tags for blocks
// that hold blocks.
class BracketWriter {
public:
    BracketWriter(std::string& out, Mode mode) : out_(out), plain_(out), mode_(mode) {}

    void write(BlockTree::Run blocks);

private:
    // What a container writes when the cursor leaves it.
    struct Closing {
        std::string_view tag;   // "[/tag]" and a line feed, when not empty
        std::string_view tail;  // written last
    };

    Closing block(const Block& b, BlockCursor& cursor);
    void header(std::string_view tag, const Attrs& attrs, const Inlines* title);
    void paragraph_end() { out_ += "\n\n"; }
    template <typename Media>
    void media(std::string_view tag, const Media& m);
    void code(const CodeBlock& c);
    Closing skill(const SkillBlock& s, BlockCursor& cursor);
    void close(const Closing& closing);

    std::string_view skill_tag(SkillBlockType t) const {
        return has_short_tags(mode_) ? skill_block_tag_short(t) : skill_block_tag(t);
    }
    std::string_view semantic_tag(SemanticBlockType t) const {
        return has_short_tags(mode_) ? semantic_block_tag_short(t) : semantic_block_tag(t);
    }
    std::string_view callout_tag_of(CalloutType t) const {
        return has_short_tags(mode_) ? callout_tag_short(t) : callout_tag(t);
    }

    std::string& out_;
    PlainText plain_;
    Mode mode_;
    // `closings_` has one entry per open container, items included, and `ordered_` one per open
    // list, so an item line can read whether its list is numbered.
    std::vector<Closing> closings_;  // of the open containers
    std::vector<bool> ordered_;      // of the open lists
};

// Leaving a container writes its closing and pops it; leaving a list also pops its ordered flag.
// Items get an empty closing, so leaving one writes nothing.
void BracketWriter::write(BlockTree::Run blocks) {
    for (BlockCursor cursor(blocks); cursor.next();) {
        BlockTree::Node node = cursor.node();
        if (!cursor.entering()) {
            close(closings_.back());
            closings_.pop_back();
            if (node.block && std::holds_alternative<List>(node.block->kind)) ordered_.pop_back();
            continue;
        }
        Closing closing;
        // The item line reads the innermost list's flag, so items are expected only directly
        // inside lists.
        if (node.item) emit_item_line(plain_, ordered_.back(), cursor.index(), *node.item);
        else closing = block(*node.block, cursor);
        if (cursor.is_container()) closings_.push_back(closing);
    }
}

void BracketWriter::close(const Closing& closing) {
    if (!closing.tag.empty()) {
        out_ += "[/";
        out_ += closing.tag;
        out_ += "]\n";
    }
    out_ += closing.tail;
}

// Returns what leaving the block should write; leaf blocks finish here and return an empty
// closing. A section closes with "[/SECTION]", a quote with "[/QUOTE]" and an empty line, and a
// list with only an empty line.
BracketWriter::Closing BracketWriter::block(const Block& b, BlockCursor& cursor) {
    const BlockKind& kind = b.kind;
    if (const auto* p = std::get_if<Paragraph>(&kind)) {
        plain_.write(p->content);
        paragraph_end();
    } else if (const auto* s = std::get_if<Section>(&kind)) {
        out_ += "[SECTION";
        emit_attrs(out_, s->attrs);
        out_ += "] ";  // the title follows even when it is empty
        plain_.write(s->title);
        out_ += '\n';
        return {"SECTION", ""};
    } else if (const auto* s = std::get_if<SemanticBlock>(&kind)) {
        header(semantic_tag(s->block_type), s->attrs, s->title ? &*s->title : nullptr);
        plain_.write(s->content);
        paragraph_end();
    } else if (const auto* c = std::get_if<Callout>(&kind)) {
        out_ += '[';
        out_ += callout_tag_of(c->callout_type);
        out_ += "] ";
        plain_.write(c->content);
        paragraph_end();
    } else if (const auto* t = std::get_if<Table>(&kind)) {
        // A table holds no blocks, so its closing tag is written here rather than through a
        // Closing.
        header("TABLE", t->attrs, t->caption ? &*t->caption : nullptr);
        emit_table_rows(plain_, t->headers, t->rows);
        out_ += "[/TABLE]\n\n";
    } else if (const auto* f = std::get_if<Figure>(&kind)) {
        media("FIGURE", *f);
    } else if (const auto* a = std::get_if<Audio>(&kind)) {
        media("AUDIO", *a);
    } else if (const auto* v = std::get_if<Video>(&kind)) {
        media("VIDEO", *v);
    } else if (const auto* c = std::get_if<CodeBlock>(&kind)) {
        code(*c);
    } else if (std::holds_alternative<BlockQuote>(kind)) {
        out_ += "[QUOTE]\n";
        return {"QUOTE", "\n"};
    } else if (const auto* l = std::get_if<List>(&kind)) {
        ordered_.push_back(l->ordered);
        return {"", "\n"};  // every list ends with an empty line, items or none
    } else if (const auto* s = std::get_if<SkillBlock>(&kind)) {
        return skill(*s, cursor);
    } else {
        out_ += "---\n\n";
    }
    return {};
}

void BracketWriter::header(std::string_view tag, const Attrs& attrs, const Inlines* title) {
    out_ += '[';
    out_ += tag;
    emit_attrs(out_, attrs);
    out_ += ']';
    if (title) {
        out_ += ' ';
        plain_.write(*title);
    }
    out_ += '\n';
}

template <typename Media>
void BracketWriter::media(std::string_view tag, const Media& m) {
    out_ += '[';
    out_ += tag;
    emit_attrs(out_, m.attrs);
    out_ += ' ';
    emit_attr_pair(out_, "src", m.src);
    emit_media_meta_attrs(out_, m.meta);
    out_ += ']';
    if (m.caption) {
        out_ += ' ';
        plain_.write(*m.caption);
    }
    paragraph_end();
}

// The code is written unchanged. If it does not end with a line feed, one is added so that
// "[/CODE]" starts its own line.
void BracketWriter::code(const CodeBlock& c) {
    out_ += "[CODE";
    if (c.lang) {
        out_ += ' ';
        emit_attr_pair(out_, "lang", *c.lang);
    }
    out_ += "]\n";
    out_ += c.code;
    if (c.code.empty() || c.code.back() != '\n') out_ += '\n';
    out_ += "[/CODE]\n\n";
}

BracketWriter::Closing BracketWriter::skill(const SkillBlock& s, BlockCursor& cursor) {
    // The compact mode drops examples whole: they cost many tokens and teach little.
    if (mode_ == Mode::SkillCompact && s.skill_type == SkillBlockType::Example) {
        // Skipping the subtree keeps the cursor out of the example's children, so nothing of the
        // example is written.
        cursor.skip_subtree();
        return {};
    }
    std::string_view tag = skill_tag(s.skill_type);
    header(tag, s.attrs, s.title ? &*s.title : nullptr);
    if (!s.content.empty()) {
        plain_.write(s.content);
        out_ += '\n';
    }
    // A skill always closes where there is a closing frame; other blocks only when
    // they hold blocks.
    bool closes = !s.children.empty() ||
                  (has_doc_frame(mode_) && s.skill_type == SkillBlockType::Skill);
    // A childless Skill block closes in modes 0 to 2 but not in the moderate mode, and a childless
    // step never closes. Either way, the "\n" tail leaves an empty line after the block.
    return {closes ? tag : std::string_view{}, "\n"};
}

// The framed modes put metadata inside the [DOC] tag, quoted where needed. The other modes write
// one "#key: value" line per entry, with values unquoted. Entries follow the map's iteration
// order.
void write_metadata(std::string& out, const Document& doc, Mode mode) {
    if (has_doc_frame(mode)) {
        out += "[DOC";
        for (const auto& [key, value] : doc.metadata) {
            out += ' ';
            emit_attr_pair(out, key, value);
        }
        out += "]\n";
        return;
    }
    for (const auto& [key, value] : doc.metadata) {
        out += '#';
        out += key;
        out += ": ";
        out += value;
        out += '\n';
    }
}

}  // namespace

// The order matters: legend, metadata, blocks, then "[/DOC]" to close the frame that
// write_metadata opened. The aggressive mode starts at depth 0, so its top-level sections get a
// single '#'. The reserve is only a starting capacity.
std::string emit_lml_mode(const Document& doc, Mode mode) {
    std::string out;
    out.reserve(4096);
    if (has_legend(mode)) out += kLegend;
    write_metadata(out, doc, mode);
    if (mode == Mode::Aggressive) write_blocks_aggressive(out, BlockTree::run(doc.blocks), 0);
    else BracketWriter(out, mode).write(BlockTree::run(doc.blocks));
    if (has_doc_frame(mode)) out += "[/DOC]\n";
    return out;
}

// Each of these entry points only picks the mode.
std::string render_lml(const Document& doc) { return emit_lml_mode(doc, Mode::Standard); }
std::string render_lml_skill_compact(const Document& doc) {
    return emit_lml_mode(doc, Mode::SkillCompact);
}
std::string render_lml_conservative(const Document& doc) {
    return emit_lml_mode(doc, Mode::Conservative);
}
std::string render_lml_moderate(const Document& doc) { return emit_lml_mode(doc, Mode::Moderate); }
std::string render_lml_aggressive(const Document& doc) {
    return emit_lml_mode(doc, Mode::Aggressive);
}

}  // namespace kwo_lml
