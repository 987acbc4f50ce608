// Blocks as KWO source. Top-level blocks and the blocks of a quote stand apart with an
// empty line between them; list item children and section bodies are written
// compact, since an empty line would end the item or the section.
#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <variant>

#include "../kwo_core/type_table.hpp"
#include "../kwo_core/unicode.hpp"
#include "../kwo_parser/block.hpp"
#include "../kwo_parser/directive_line.hpp"
#include "../kwo_parser/source_lines.hpp"
#include "attrs_writer.hpp"
#include "inline_writer.hpp"
#include "writer.hpp"

namespace kwo_writer {

namespace {

using namespace kwo_core;
using kwo_parser::begins_with;

// Containers nested deeper than this are written without further prefixes: the parser
// keeps no deeper structure, and the writer's recursion stays bounded.
constexpr int kMaxBlockDepth = 300;

enum class Layout { Loose, Compact };

// A metadata line: it ends a directive body and, once the header is over, reads as nothing.
constexpr std::string_view kEndOfBody = "#_:";

bool is_container(SkillBlockType type) { return row_of(type).container; }

std::vector<std::string_view> split_at_feeds(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        std::size_t feed = text.find('\n');
        lines.push_back(text.substr(0, feed));
        if (feed == std::string_view::npos) return lines;
        text.remove_prefix(feed + 1);
    }
}

// A backslash in front keeps the first character literal and the line out of every
// block rule; at the start of inline text it splits nothing.
std::string escaped(std::string_view line) {
    std::string out = "\\";
    out.append(line);
    return out;
}

bool starts_with_space(std::string_view text) {
    if (text.empty()) return false;
    std::size_t len;
    return is_white_space(decode_utf8(text, 0, len));
}

// Text that is trimmed when read keeps its leading white space behind a backslash.
std::string keep_leading_space(std::string text) {
    if (starts_with_space(text)) text.insert(0, 1, '\\');
    return text;
}

// Inline text that has to stay on one line: its line feeds become spaces.
// Breaks (a line feed) and emphasis without content (no spelling, no text) write no
// text of their own.
bool writes_no_text(const Inline& node) {
    if (std::holds_alternative<SoftBreak>(node) || std::holds_alternative<HardBreak>(node)) return true;
    const auto* em = std::get_if<Emphasis>(&node);
    return em && em->content.empty();
}

// White space at the end of a one-line text is trimmed when read: it is left out, so
// that no escape written in front of it is left standing alone at the end.
bool ends_with_space(const Inlines& inlines) {
    if (inlines.empty()) return false;
    if (writes_no_text(inlines.back())) return true;
    const auto* text = std::get_if<Text>(&inlines.back());
    return text && trim_end(text->text).size() != text->text.size();
}

Inlines without_trailing_space(Inlines inlines) {
    while (ends_with_space(inlines)) {
        auto* text = std::get_if<Text>(&inlines.back());
        std::size_t kept = text ? trim_end(text->text).size() : 0;
        if (kept == 0) {
            inlines.pop_back();
        } else {
            text->text.resize(kept);
        }
    }
    return inlines;
}

// The end of a paragraph: line feeds there, and the white space around them, are
// dropped when read; written, they would leave an escape standing alone at the end.
// The length of the text's end that stays: npos when nothing of it goes.
std::size_t kept_before_feeds(std::string_view text) {
    std::size_t kept = trim_end(text).size();
    std::string_view tail = text.substr(kept);
    return tail.find('\n') == std::string_view::npos ? std::string_view::npos : kept;
}

bool ends_with_feed(const Inlines& inlines) {
    if (inlines.empty()) return false;
    if (writes_no_text(inlines.back())) return true;
    const auto* text = std::get_if<Text>(&inlines.back());
    return text && kept_before_feeds(text->text) != std::string_view::npos;
}

Inlines without_trailing_feeds(Inlines inlines) {
    while (ends_with_feed(inlines)) {
        auto* text = std::get_if<Text>(&inlines.back());
        std::size_t kept = text ? kept_before_feeds(text->text) : 0;
        if (kept == 0) {
            inlines.pop_back();
        } else {
            text->text.resize(kept);
        }
    }
    return inlines;
}

std::string one_line(const Inlines& inlines) {
    std::string text = ends_with_space(inlines) ? write_inlines(without_trailing_space(inlines)) : write_inlines(inlines);
    for (char& c : text)
        if (c == '\n') c = ' ';
    return keep_leading_space(std::move(text));
}

// The first line of a paragraph must not open another block; `line` is not empty.
// A line such as «>x» opens a paragraph of its own.
bool opens_other_block(std::string_view line) {
    return is_blank(line) || kwo_parser::is_quote_line(line) || line[0] == '@' || kwo_parser::is_bullet_item_line(line) ||
           kwo_parser::opens_fence(line) || kwo_parser::is_thematic_break_line(line) ||
           kwo_parser::is_ordered_list_line(line) || kwo_parser::is_metadata_line(line);
}

// A later line of a paragraph must not end it.
bool ends_paragraph(std::string_view line) {
    return is_blank(line) || line[0] == '>' || line[0] == '@' || kwo_parser::is_bullet_item_line(line) ||
           begins_with(line, "```") || (begins_with(line, "---") && kwo_parser::is_thematic_break_line(line)) ||
           kwo_parser::is_ordered_list_line(line) || kwo_parser::is_metadata_line(line);
}

// A body line of a directive must not be blank, begin with "@" or be a metadata line.
bool ends_body(std::string_view line) {
    return is_blank(line) || line[0] == '@' || kwo_parser::is_metadata_line(line);
}

bool is_fence_language(const std::optional<std::string>& lang) {
    if (!lang) return true;
    return !lang->empty() && trim(*lang).size() == lang->size() && lang->find('\n') == std::string::npos;
}

bool fits_fence(std::string_view code) {
    for (std::string_view line : split_at_feeds(code))
        if (kwo_parser::closes_fence(line)) return false;
    return true;
}

bool fits_body(std::string_view code) {
    if (code.empty()) return true;
    for (std::string_view line : split_at_feeds(code))
        if (ends_body(line)) return false;
    return true;
}

bool is_known_directive(std::string_view name) {
    static constexpr std::string_view kOthers[] = {"section", "callout", "table", "figure", "audio", "video", "code"};
    for (std::string_view word : kOthers)
        if (word == name) return true;
    for (const auto& row : kSemanticTypes)
        if (row.source == name) return true;
    return kwo_parser::is_skill_block_type(name).has_value();
}

// A paragraph whose line begins with "@" and no directive name reads back as an
// unknown directive: a paragraph of that one line. Such a paragraph (one that opens
// with a reference, or with text such as «@someone») is written that way.
bool reads_as_unknown_directive(std::string_view written) {
    return begins_with(written, "@") && !is_known_directive(kwo_parser::read_directive_name(written));
}

// The form a code block takes: a fence when it has no attributes, the @code
// directive (whose "lang" attribute is the language) otherwise.
enum class CodeForm { Fence, Directive };

CodeForm code_form(const CodeBlock& code) {
    if (code.attrs.id || !code.attrs.pairs.empty() || !is_fence_language(code.lang) || !fits_fence(code.code)) {
        if (fits_body(code.code)) return CodeForm::Directive;
    }
    return CodeForm::Fence;
}

// Whether the block's first line begins with "@" (a directive, a skill block, or a
// paragraph that opens with a reference, which reads as an unknown directive).
bool opens_with_directive(const Block& b) {
    if (const auto* p = std::get_if<Paragraph>(&b.kind)) return reads_as_unknown_directive(write_inlines(p->content));
    if (const auto* c = std::get_if<CodeBlock>(&b.kind)) return code_form(*c) == CodeForm::Directive;
    return !std::holds_alternative<BlockQuote>(b.kind) && !std::holds_alternative<List>(b.kind) &&
           !std::holds_alternative<ThematicBreak>(b.kind);
}

// A leaf ends at a line that begins with "@" after its indentation. `raw_at`: a
// paragraph may begin with "@" as written (in compact text one is escaped otherwise).
bool ends_leaf(const Block& b, bool raw_at) {
    if (const auto* p = std::get_if<Paragraph>(&b.kind))
        return raw_at && begins_with(trim_start(write_inlines(p->content)), "@");
    return opens_with_directive(b);
}

// Whether `next`, written on the line right after `prev` with no empty line between,
// still reads as a block of its own (in a section body, where paragraphs never read
// as directives).
bool stands_apart(const Block& prev, const Block& next) {
    if (std::holds_alternative<Paragraph>(prev.kind)) {
        // A paragraph ends at a line such as «>x» or one beginning with "@", which
        // begins the next one.
        const auto* p = std::get_if<Paragraph>(&next.kind);
        if (!p) return true;
        std::string next_text = write_inlines(p->content);
        return begins_with(next_text, ">") || begins_with(next_text, "@");
    }
    if (opens_with_directive(prev)) {
        const auto* skill = std::get_if<SkillBlock>(&prev.kind);
        if (!skill || !is_container(skill->skill_type)) return opens_with_directive(next);
        return true;
    }
    if (std::holds_alternative<BlockQuote>(prev.kind)) return !std::holds_alternative<BlockQuote>(next.kind);
    if (const auto* list = std::get_if<List>(&prev.kind)) {
        const auto* other = std::get_if<List>(&next.kind);
        return !other || other->ordered != list->ordered;
    }
    return true;
}

// A section body ends at an empty line, a line beginning with "@" or a metadata line,
// so only blocks that write none of those can stand in it.
bool fits_section_body(const Blocks& children) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Block& child = children[i];
        // A paragraph that opens with a reference has no line a body can hold; other
        // paragraphs escape a leading "@".
        if (const auto* p = std::get_if<Paragraph>(&child.kind)) {
            if (!p->content.empty() && std::holds_alternative<Reference>(p->content.front())) return false;
        } else if (opens_with_directive(child)) {
            return false;
        }
        if (const auto* code = std::get_if<CodeBlock>(&child.kind)) {
            if (!fits_body(code->code)) return false;
        }
        // The blocks of a numbered item follow it in the same text, unindented.
        if (const auto* list = std::get_if<List>(&child.kind); list && list->ordered) {
            for (const ListItem& item : list->items)
                if (!item.children.empty()) return false;
        }
        if (i > 0 && !stands_apart(children[i - 1], child)) return false;
    }
    return true;
}

// A paragraph that writes no line (nothing but line feeds and the white space around
// them) reads back as nothing: it is left out before writing, so that nothing written
// stands for it (an empty line, an item's trailing space, a line ending a body).
// A list without items writes nothing either.
bool is_silent(const Block& b) {
    if (const auto* l = std::get_if<List>(&b.kind)) return l->items.empty();
    const auto* p = std::get_if<Paragraph>(&b.kind);
    if (!p) return false;
    for (auto it = p->content.rbegin(); it != p->content.rend(); ++it) {
        if (writes_no_text(*it)) continue;
        const auto* text = std::get_if<Text>(&*it);
        if (!text || (!text->text.empty() && kept_before_feeds(text->text) != 0)) return false;
    }
    return true;
}

// Calls `f` on every block list the block holds.
template <class B, class F>
void for_each_block_list(B& b, F&& f) {
    std::visit(
        [&](auto& kind) {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, Section> || std::is_same_v<T, SkillBlock>) f(kind.children);
            else if constexpr (std::is_same_v<T, BlockQuote>) f(kind.content);
            else if constexpr (std::is_same_v<T, List>)
                for (auto& item : kind.items) f(item.children);
        },
        static_cast<std::conditional_t<std::is_const_v<B>, const BlockKindVariant&, BlockKindVariant&>>(b.kind));
}

bool has_silent_block(const Blocks& list, int depth) {
    if (depth >= kMaxBlockDepth) return false;
    for (const Block& b : list) {
        if (is_silent(b)) return true;
        bool found = false;
        for_each_block_list(b, [&](const Blocks& inner) { found = found || has_silent_block(inner, depth + 1); });
        if (found) return true;
    }
    return false;
}

void drop_silent_blocks(Blocks& list, int depth) {
    if (depth >= kMaxBlockDepth) return;
    std::erase_if(list, is_silent);
    for (Block& b : list) for_each_block_list(b, [&](Blocks& inner) { drop_silent_blocks(inner, depth + 1); });
}

void append_number(std::string& out, double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, ec == std::errc() ? end : buf);
}

class BlockWriter {
public:
    std::string take() { return std::move(out_); }

    void document(const Document& doc) {
        std::vector<std::string> loose_metadata;
        for (const auto& [key, value] : doc.metadata) {
            if (!is_metadata_key(key)) {
                // No «#key:» spelling: the entry is kept as paragraph text.
                loose_metadata.push_back(key + ": " + value);
                continue;
            }
            std::string text = "#" + key + ": " + value;
            for (char& c : text)
                if (c == '\n') c = ' ';
            line(text);
        }
        bool first = doc.metadata.empty() || loose_metadata.size() == doc.metadata.size();
        for (const std::string& text : loose_metadata) {
            if (!first) line("");
            first = false;
            Inlines content;
            content.emplace_back(Text{text});
            paragraph(Paragraph{std::move(content)});
        }
        if (!first && !doc.blocks.empty()) line("");
        blocks(doc.blocks, Layout::Loose, 0);
    }

private:
    // One line: the prefix of the enclosing quotes and items, then `text`. An empty
    // line keeps only the visible part of the prefix (">" for a quote).
    void line(std::string_view text) {
        // Skill text drops empty lines: one between two lines of it keeps the backslash open.
        if (!text.empty()) open_backslash_ = std::string::npos;
        if (end_body_first_) {
            end_body_first_ = false;
            line(kEndOfBody);
        }
        body_open_ = false;
        out_.append(prefix_);
        if (text.empty()) {
            while (!out_.empty() && out_.back() == ' ' && out_.size() > line_start()) out_.pop_back();
        }
        out_.append(text);
        out_.push_back('\n');
    }
    std::size_t line_start() const {
        std::size_t feed = out_.rfind('\n');
        return feed == std::string::npos ? 0 : feed + 1;
    }

    // A skill leaf runs to the next line that begins with "@": blocks after it that
    // begin otherwise become its text, and are written as such.
    void blocks(const Blocks& list, Layout layout, int depth) {
        std::vector<char> raw_at = layout == Layout::Compact ? directive_lines(list, !flat_) : std::vector<char>();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Block& b = list[i];
            if (in_leaf_ && !ends_leaf(b, layout == Layout::Loose || raw_at[i])) {
                as_skill_text(b, false, depth);
                continue;
            }
            if (i > 0 && layout == Layout::Loose) line("");
            // Without an empty line two quotes would read as one: a metadata line, which
            // reads as nothing, keeps them apart.
            if (i > 0 && layout == Layout::Compact && std::holds_alternative<BlockQuote>(b.kind) &&
                std::holds_alternative<BlockQuote>(list[i - 1].kind)) {
                line(kEndOfBody);
            }
            raw_at_ = layout == Layout::Loose || raw_at[i];
            block(b, layout, depth);
            // A section may end with its children written after it, and a numbered list
            // with the blocks of its items, a leaf among them; in list item children a
            // bulleted list ends with the blocks of its items too, which read back in
            // the text of the first item.
            if (!std::holds_alternative<Section>(b.kind) && !std::holds_alternative<List>(b.kind)) {
                const auto* skill = std::get_if<SkillBlock>(&b.kind);
                in_leaf_ = skill && !is_container(skill->skill_type);
            }
        }
    }

    // A block where only skill text can stand: a paragraph's text, and the source of
    // any other block as literal text, become text lines.
    void as_skill_text(const Block& b, bool container, int depth) {
        if (const auto* p = std::get_if<Paragraph>(&b.kind)) return skill_content(p->content, container);
        BlockWriter inner;
        inner.block(b, Layout::Loose, depth + 1);
        Inlines literal;
        literal.emplace_back(Text{inner.take()});
        skill_text(write_inlines(literal), container);
    }

    // In compact text a paragraph that reads as an unknown directive takes the lines
    // after it up to the next line beginning with "@": it may stand as written only
    // when it is last, or when what follows begins with "@" too. `last`: whether it may
    // stand as written when last (not in deeper list levels, whose text goes on in the
    // text of the first item).
    static std::vector<char> directive_lines(const Blocks& list, bool last) {
        std::vector<char> raw(list.size(), 0);
        bool next_at = last;
        for (std::size_t i = list.size(); i > 0; --i) {
            const Block& b = list[i - 1];
            if (const auto* p = std::get_if<Paragraph>(&b.kind)) {
                raw[i - 1] = next_at && reads_as_unknown_directive(write_inlines(p->content));
                next_at = raw[i - 1];
            } else {
                next_at = opens_with_directive(b);
            }
        }
        return raw;
    }

    void block(const Block& b, Layout layout, int depth) {
        end_open_body(b);
        std::visit(
            [&](const auto& kind) {
                using T = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<T, Paragraph>) paragraph(kind);
                else if constexpr (std::is_same_v<T, Section>) section(kind, layout, depth);
                else if constexpr (std::is_same_v<T, SemanticBlock>) semantic(kind);
                else if constexpr (std::is_same_v<T, Callout>) callout(kind);
                else if constexpr (std::is_same_v<T, Table>) table(kind);
                else if constexpr (std::is_same_v<T, Figure>) media("figure", kind);
                else if constexpr (std::is_same_v<T, Audio>) media("audio", kind);
                else if constexpr (std::is_same_v<T, Video>) media("video", kind);
                else if constexpr (std::is_same_v<T, CodeBlock>) code_block(kind);
                else if constexpr (std::is_same_v<T, BlockQuote>) quote(kind, depth);
                else if constexpr (std::is_same_v<T, List>) list(kind, layout, depth);
                else if constexpr (std::is_same_v<T, SkillBlock>) skill(kind, depth);
                else line("---");
            },
            static_cast<const BlockKindVariant&>(b.kind));
    }

    // A directive's body runs to an empty line, a line beginning with "@" or a metadata
    // line. Where blocks are written without empty lines between them (list item
    // children), a block that does not begin with "@" would join the body before it:
    // a metadata line ends that body first, and reads as nothing after the header.
    // Before a paragraph the line is written with its first line: one that writes none
    // leaves the body open for the next block. Other blocks get it at once, with the
    // prefix of the text that holds them (a quote's lines come under its own).
    void end_open_body(const Block& next) {
        bool paragraph = std::holds_alternative<Paragraph>(next.kind);
        end_body_first_ = body_open_ && paragraph;
        if (body_open_ && !paragraph && !opens_with_directive(next)) line(kEndOfBody);
    }

    // Writes `children` under a new prefix (or under none past the depth cap).
    // A body or a leaf ends with the nested text, except in list item children under
    // list item children: deeper list levels read back in the text of the first, where
    // a leaf goes on taking the lines after it up to one that begins with "@".
    void nested(std::string_view prefix, const Blocks& children, Layout layout, int depth) {
        std::size_t kept = prefix_.size();
        Host outer = host_;
        bool flat = outer == Host::ItemChildren && prefix == "  ";
        bool outer_flat = flat_;
        flat_ = flat;
        in_leaf_ = in_leaf_ && flat;
        if (depth < kMaxBlockDepth) prefix_.append(prefix);
        host_ = prefix == "  " ? Host::ItemChildren : prefix.empty() ? Host::SectionBody : Host::Plain;
        blocks(children, layout, depth + 1);
        prefix_.resize(kept);
        host_ = outer;
        flat_ = outer_flat;
        in_leaf_ = in_leaf_ && flat;
        body_open_ = body_open_ && flat;
    }

    void paragraph(const Paragraph& p) {
        Inlines trimmed;
        const Inlines* content = &p.content;
        if (ends_with_feed(p.content)) content = &(trimmed = without_trailing_feeds(p.content));
        bool breaks_mark = false;
        std::vector<std::string> lines = paragraph_lines(write_inlines(*content), breaks_mark);
        // An escape before a line that opens with a mark (a reference, code) breaks the
        // mark: when that would lose text, the content is written as literal text.
        if (breaks_mark && !keeps_text(join(lines, "\n"), *content)) {
            lines = paragraph_lines(write_literal(*content), breaks_mark);
        }
        // In compact text the next paragraph joins this one: a backslash ending it would
        // escape the line feed between them, and is doubled then.
        if (host_ != Host::Plain && !lines.empty()) close_open_backslash();
        for (const std::string& text : lines) line(text);
        if (host_ != Host::Plain && !lines.empty()) open_backslash_at_end(lines.back());
        // Read as an unknown directive, it takes the lines after it up to one beginning
        // with "@" as its body, and deeper list levels read back in the text of the first
        // item: what follows must end that body.
        if (host_ == Host::ItemChildren && !lines.empty() && reads_as_unknown_directive(lines.front())) body_open_ = true;
    }

    // `breaks_mark`: set when an escape went before a character that may open a mark.
    std::vector<std::string> paragraph_lines(std::string text, bool& breaks_mark) const {
        std::vector<std::string> lines;
        // In a section body such a line would end the body, and in list item children
        // it would take the lines after it as its own: there it is escaped, unless
        // nothing but such lines follow it.
        bool reference = reads_as_unknown_directive(text) &&
                         (host_ == Host::Plain || (host_ == Host::ItemChildren && raw_at_));
        if (reference) {
            // Read as an unknown directive, which keeps its own line only.
            for (char& c : text)
                if (c == '\n') c = ' ';
        }
        bool first = true;
        for (std::string_view piece : split_at_feeds(text)) {
            // An empty line would end the paragraph; the line feed it stood for reads
            // as a space anyway.
            if (piece.empty()) continue;
            // In compact text leading white space would be lost (list item children) or
            // continue a list item before it (section bodies): it stays escaped.
            bool guard = first ? !reference && (opens_other_block(piece) || (host_ != Host::Plain && starts_with_space(piece)))
                               : ends_paragraph(piece);
            if (guard && (piece[0] == '@' || piece[0] == '`')) breaks_mark = true;
            lines.push_back(guard ? escaped(piece) : std::string(piece));
            first = false;
        }
        return lines;
    }

    // Directive body lines joined with line feeds: each must stay a body line.
    void body(const Inlines& content) {
        if (content.empty()) return;
        std::vector<std::string> lines = body_lines(write_inlines(content), host_ == Host::ItemChildren);
        // An escape before a line that opens with a mark (a reference, say) breaks the
        // mark: when that would lose text, the content is written as literal text.
        if (!keeps_text(join(lines, "\n"), content)) {
            lines = body_lines(write_literal(content), host_ == Host::ItemChildren);
        }
        for (const std::string& text : lines) line(text);
    }

    // `trimmed`: the lines lose their leading white space (list item children), which
    // then stays behind a backslash.
    static std::vector<std::string> body_lines(const std::string& text, bool trimmed) {
        std::vector<std::string> lines;
        std::vector<std::string_view> pieces = split_at_feeds(text);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // An empty line would end the body: a lone backslash keeps its line feed.
            if (pieces[i].empty()) {
                if (i + 1 < pieces.size()) lines.emplace_back("\\");
                continue;
            }
            bool guard = ends_body(pieces[i]) || (trimmed && starts_with_space(pieces[i]));
            lines.push_back(guard ? escaped(pieces[i]) : std::string(pieces[i]));
        }
        return lines;
    }

    static std::string join(const std::vector<std::string>& lines, std::string_view separator) {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) out.append(separator);
            out.append(lines[i]);
        }
        return out;
    }

    void directive_line(std::string_view name, const Attrs& attrs, const std::optional<Inlines>& title) {
        std::string text = "@";
        text.append(name);
        append_attrs(text, attrs);
        if (title && !title->empty()) text.append(": ").append(one_line(*title));
        line(text);
    }

    void section(const Section& s, Layout layout, int depth) {
        directive_line("section", s.attrs, s.title);
        in_leaf_ = false;
        if (!s.children.empty() && fits_section_body(s.children)) {
            nested("", s.children, Layout::Compact, depth);
            body_open_ = true;
            return;
        }
        if (s.children.empty()) {
            body_open_ = true;
            return;
        }
        // Children a section body cannot hold follow it instead, out of its body.
        body_open_ = true;
        if (layout == Layout::Loose) line("");
        blocks(s.children, layout, depth);
    }

    void semantic(const SemanticBlock& s) {
        directive_line(row_of(s.block_type).source, s.attrs, s.title);
        body(s.content);
        body_open_ = true;
    }

    void callout(const Callout& c) {
        // The type is read from the "type" attribute.
        Attrs attrs = c.attrs;
        std::string_view word = row_of(c.callout_type).source;
        auto current = attrs.get("type");
        bool reads_as_type = current == word || (c.callout_type == CalloutType::Note &&
                                                 current != "warning" && current != "info" && current != "tip");
        if (!reads_as_type) attrs.pairs.insert_or_assign("type", std::string(word));
        directive_line("callout", attrs, std::nullopt);
        body(c.content);
        body_open_ = true;
    }

    void table(const Table& t) {
        directive_line("table", t.attrs, t.caption);
        body_open_ = true;
        if (t.headers.empty() && t.rows.empty()) return;
        table_row(t.headers);
        std::string separator = "|";
        for (std::size_t i = 0; i < std::max<std::size_t>(t.headers.size(), 1); ++i) separator.append("---|");
        line(separator);
        for (const Row& row : t.rows) table_row(row);
        body_open_ = true;
    }

    void table_row(const Row& row) {
        std::string text;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) text.append(" | ");
            std::string cell = one_line(row[i]);
            if (cell.find('|') != std::string::npos) {
                // Every "|" splits a cell: the cell's source is kept as literal text.
                Inlines literal;
                literal.emplace_back(Text{std::move(cell)});
                cell = one_line(literal);
            }
            text.append(cell);
        }
        // A line that begins with "|" and holds "---" is a separator: such a row is
        // written without the outer bars, or, when its first cell is empty, with each
        // "---" broken by an escape.
        if (text.find("---") == std::string::npos) return line("| " + text + " |");
        if (!starts_with_space(text) && !begins_with(text, "|")) {
            // A space in front keeps «@» and «#key:» off the first column; the row is trimmed.
            return line(begins_with(text, "@") || begins_with(text, "#") ? " " + text : text);
        }
        std::string broken;
        for (char c : text) {
            // An escape before every third "-" in a row: the line then holds no "---",
            // and "\-" reads as "-".
            if (c == '-' && broken.ends_with("--")) broken.push_back('\\');
            broken.push_back(c);
        }
        line("| " + broken + " |");
    }

    template <class Media>
    void media(std::string_view name, const Media& m) {
        std::string text = "@";
        text.append(name);
        std::vector<AttrEntry> entries;
        std::string width, height, duration;
        if (!m.src.empty()) entries.push_back({"src", m.src});
        if (m.meta.alt) entries.push_back({"alt", *m.meta.alt});
        if (m.meta.width) entries.push_back({"width", width = std::to_string(*m.meta.width)});
        if (m.meta.height) entries.push_back({"height", height = std::to_string(*m.meta.height)});
        if (m.meta.duration) {
            append_number(duration, *m.meta.duration);
            entries.push_back({"duration", duration});
        }
        if (m.meta.mime) entries.push_back({"mime", *m.meta.mime});
        if (m.meta.poster) entries.push_back({"poster", *m.meta.poster});
        for (const auto& [key, value] : m.attrs.pairs) entries.push_back({key, value});
        append_attr_list(text, m.attrs.id, entries);
        if (m.caption && !m.caption->empty()) text.append(": ").append(one_line(*m.caption));
        line(text);
        // A media directive drops the lines after it up to an empty line, a line that
        // begins with "@" or a metadata line. List item children have no empty line, so
        // a metadata line ends it there; after the header such a line reads as nothing.
        body_open_ = true;
    }

    void code_block(const CodeBlock& c) {
        if (code_form(c) == CodeForm::Directive) {
            Attrs attrs = c.attrs;
            if (c.lang) attrs.pairs.insert_or_assign("lang", *c.lang);
            else attrs.pairs.erase("lang");
            directive_line("code", attrs, std::nullopt);
            if (!c.code.empty())
                for (std::string_view piece : split_at_feeds(c.code)) line(piece);
            body_open_ = true;
            return;
        }
        std::string opening = "```";
        if (c.lang) {
            std::string lang(trim(*c.lang));
            for (char& ch : lang)
                if (ch == '\n') ch = ' ';
            // A language that begins with a backtick stands apart from the fence.
            if (begins_with(lang, "`")) opening.push_back(' ');
            opening.append(lang);
        }
        line(opening);
        if (!c.code.empty()) {
            for (std::string_view piece : split_at_feeds(c.code)) {
                // An empty line would end a list item: there empty code lines are left out.
                if (host_ == Host::ItemChildren && is_blank(piece)) continue;
                // No spelling for a fence line inside code: a backslash keeps it code.
                line(kwo_parser::closes_fence(piece) ? escaped(piece) : std::string(piece));
            }
        }
        line("```");
    }

    void quote(const BlockQuote& q, int depth) {
        if (q.content.empty()) return line(">");
        nested("> ", q.content, Layout::Loose, depth);
    }

    void list(const List& l, Layout layout, int depth) {
        for (std::size_t i = 0; i < l.items.size(); ++i) {
            const ListItem& item = l.items[i];
            // A numbered item holds no blocks: a first paragraph under an item without
            // text of its own becomes the item's text.
            const Blocks* children = &item.children;
            Blocks rest;
            bool hoist = l.ordered && item.content.empty() && !item.children.empty() &&
                         std::holds_alternative<Paragraph>(item.children.front().kind);
            if (hoist) {
                rest.assign(item.children.begin() + 1, item.children.end());
                children = &rest;
            }
            std::string text =
                one_line(hoist ? std::get<Paragraph>(item.children.front().kind).content : item.content);
            std::string marker = l.ordered ? std::to_string(i + 1) + ". " : "- ";
            if (!l.ordered && text.empty() && children->empty()) marker = "-";
            end_body_first_ = body_open_;  // numbered children end in a body
            // After a leaf in the items' children the item line is text of that leaf.
            if (in_leaf_) text_line(marker + text, true);
            else line(marker + text);
            if (children->empty()) continue;
            if (!l.ordered) {
                nested("  ", *children, Layout::Compact, depth);
                continue;
            }
            // Numbered items hold no blocks: the children follow the item, and the
            // list goes on after them.
            if (layout == Layout::Loose) line("");
            blocks(*children, layout, depth + 1);
            if (layout == Layout::Loose && i + 1 < l.items.size()) line("");
        }
    }

    void skill(const SkillBlock& s, int depth) {
        // The text lines of a container are one text, however many blocks stand among
        // them; those of the container around this block wait meanwhile.
        std::size_t outer_text = open_backslash_;
        bool outer_in_skill = in_skill_;
        directive_line(row_of(s.skill_type).source, s.attrs, s.title);
        bool container = is_container(s.skill_type);
        skill_content(s.content, container);
        for (const Block& child : s.children) {
            if (const auto* nested_skill = std::get_if<SkillBlock>(&child.kind);
                nested_skill && container && depth < kMaxBlockDepth) {
                in_skill_ = true;
                skill(*nested_skill, depth + 1);
                in_skill_ = outer_in_skill;
            } else {
                // Other blocks have no place in a skill block, and a leaf holds none.
                as_skill_text(child, container, depth);
            }
        }
        if (container) line("@/" + std::string(row_of(s.skill_type).source));
        // A leaf at the top takes the text of the blocks after it.
        if (container || in_skill_) open_backslash_ = outer_text;
    }

    // A skill text line. A backslash that ends a line is literal when nothing follows
    // it; once another line of the same text follows, it would escape the line feed: it
    // is doubled then.
    void text_line(std::string_view piece, bool last) {
        close_open_backslash();
        line(piece);
        if (last) open_backslash_at_end(piece);
    }

    void close_open_backslash() {
        if (open_backslash_ != std::string::npos) out_.insert(open_backslash_, 1, '\\');
    }

    // Marks the backslash ending the line just written, when it would escape the line
    // feed after it (an odd run).
    void open_backslash_at_end(std::string_view written) {
        std::size_t run = written.size() - std::min(written.size(), written.find_last_not_of('\\') + 1);
        if (run % 2 == 1) open_backslash_ = out_.size() - 1;
    }

    // Text lines of a skill block are trimmed and empty ones dropped; a line that would
    // read as a skill directive or a closing line is escaped.
    void skill_text(std::string_view text, bool container) {
        text_lines(skill_lines(text, container));
    }

    void skill_content(const Inlines& content, bool container) {
        std::vector<std::string> lines = skill_lines(write_inlines(content), container);
        std::string joined;
        for (const std::string& piece : lines) {
            if (!joined.empty()) joined.push_back('\n');
            joined.append(trim(piece));
        }
        if (!keeps_text(joined, content)) lines = skill_lines(write_literal(content), container);
        text_lines(lines);
    }

    // Only the last line of a text may end with a literal backslash: on the lines
    // before it, an odd run of backslashes at the end escapes the line feed (a lone
    // backslash keeps an empty line).
    void text_lines(const std::vector<std::string>& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) text_line(lines[i], i + 1 == lines.size());
    }

    static std::vector<std::string> skill_lines(std::string_view text, bool container) {
        std::vector<std::string> lines;
        std::vector<std::string_view> pieces = split_at_feeds(text);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            std::string_view piece = pieces[i];
            // Empty lines are dropped: a lone backslash keeps the line feed.
            if (is_blank(piece)) {
                if (i + 1 < pieces.size()) lines.emplace_back("\\");
                continue;
            }
            if (starts_with_space(piece)) {
                // The line is trimmed: leading white space of the text stays escaped.
                lines.push_back(escaped(piece));
                continue;
            }
            bool guard = piece[0] == '@';
            if (guard && container && !begins_with(piece, "@/")) {
                guard = kwo_parser::is_skill_block_type(kwo_parser::read_directive_name(piece)).has_value();
            }
            lines.push_back(guard ? escaped(piece) : std::string(piece));
        }
        return lines;
    }

    std::string out_;
    std::string prefix_;
    // The text the blocks are written into: list item children lose the leading white
    // space of every line; a section body ends at a line beginning with "@".
    enum class Host { Plain, ItemChildren, SectionBody };
    Host host_ = Host::Plain;
    bool raw_at_ = true;    // a paragraph here may begin with "@" as written
    bool body_open_ = false;  // the last line written belongs to a directive's body
    bool in_skill_ = false;   // the block written is a skill block's child
    // Where a backslash goes should another line of the same skill text follow.
    std::size_t open_backslash_ = std::string::npos;
    bool end_body_first_ = false;  // the next line written must end that body first
    bool in_leaf_ = false;  // the last line written belongs to a skill leaf
    bool flat_ = false;     // the nested text reads back in the text that holds it
};

}  // namespace

std::string render_kwo(const Document& doc) {
    BlockWriter writer;
    if (has_silent_block(doc.blocks, 0)) {
        Document pruned = doc;
        drop_silent_blocks(pruned.blocks, 0);
        writer.document(pruned);
    } else {
        writer.document(doc);
    }
    return writer.take();
}

}  // namespace kwo_writer
