// The full canonical form. Each node is a list: "(", its tag as an atom, its
// scalar fields as atoms, then its nested sequences, then ")". An atom is the
// byte length in decimal, ":" and the bytes; an optional value is "()" when absent
// and "(" value ")" when present; a sequence is "(" its elements ")". Scalars come
// before sequences in every node, so a node is written on entry and only the
// sequences and the closing parenthesis wait on the stack.
#include "full_form.hpp"

#include <variant>
#include <vector>

#include "../kwo_core/decimal.hpp"
#include "digest.hpp"

namespace kwo_skill {

namespace {

using namespace kwo_core;

// What waits on the stack: a block, an inline or a fixed piece of text.
struct Task {
    // Exactly one of the three is used, tested in this order. text only ever holds string
    // literals, and the pointers point into the tree, which must outlive write.
    const Block* block = nullptr;
    const Inline* inline_node = nullptr;
    std::string_view text;
};

class FormWriter {
public:
    explicit FormWriter(std::string& out) : out_(out) {}

    // An explicit stack replaces recursion, so a deeply nested tree grows the vector rather than
    // the call stack. The root's closing ")" is pushed first so that it comes off last.
    void write(const Block& root) {
        out_ += '(';
        atom(kFullFormName);
        stack_.push_back({nullptr, nullptr, ")"});
        stack_.push_back({&root, nullptr, {}});
        while (!stack_.empty()) {
            // The task is copied before pop_back because entering it pushes onto the same vector,
            // which may move its storage.
            Task task = stack_.back();
            stack_.pop_back();
            if (task.block) enter(*task.block);
            else if (task.inline_node) enter(*task.inline_node);
            else out_ += task.text;
        }
    }

private:
    std::string& out_;
    std::vector<Task> stack_;

    // The length prefix lets any bytes through without escaping: "abc" becomes "3:abc" and an
    // empty string becomes "0:".
    void atom(std::string_view bytes) {
        out_ += std::to_string(bytes.size());
        out_ += ':';
        out_ += bytes;
    }
    // Absent is "()", and "hi" is "(2:hi)".
    void optional_atom(const std::optional<std::string>& value) {
        out_ += '(';
        if (value) atom(*value);
        out_ += ')';
    }
    void later(std::string_view text) { stack_.push_back({nullptr, nullptr, text}); }

    // Sequences are pushed last first, so that they come off the stack in order.
    void push_inlines(const Inlines& inlines) {
        // The ")" goes in first and the "(" last, so that when popped the pair brackets the
        // elements.
        later(")");
        for (auto it = inlines.rbegin(); it != inlines.rend(); ++it)
            stack_.push_back({nullptr, &*it, {}});
        later("(");
    }
    void push_optional_inlines(const std::optional<Inlines>& inlines) {
        // Absent is "()"; present adds a second pair around the sequence, giving "((" elements
        // "))".
        later(")");
        if (inlines) push_inlines(*inlines);
        later("(");
    }
    void push_blocks(const Blocks& blocks) {
        later(")");
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            stack_.push_back({&*it, nullptr, {}});
        later("(");
    }
    void push_row(const Row& row) {
        later(")");
        for (auto it = row.rbegin(); it != row.rend(); ++it) push_inlines(*it);
        later("(");
    }
    void push_rows(const std::vector<Row>& rows) {
        later(")");
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) push_row(*it);
        later("(");
    }
    void push_items(const std::vector<ListItem>& items) {
        later(")");
        // Each item is its own list, with content first and then children.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            later(")");
            push_blocks(it->children);
            push_inlines(it->content);
            later("(");
        }
        later("(");
    }

    void attrs(const Attrs& a) {
        optional_atom(a.id);
        out_ += '(';
        for (const auto& [key, value] : a.pairs) {
            // Stored seal values are left out, so writing a hash or signature into the attributes
            // afterwards does not change the form it was computed from.
            if (is_stored_seal_attribute(key)) continue;
            out_ += '(';
            atom(key);
            atom(value);
            out_ += ')';
        }
        out_ += ')';
    }

    // A double goes through shortest_decimal and is written as plain decimal text, with a leading
    // '-' when negative; absent is "()".
    void number(std::optional<double> value) {
        out_ += '(';
        if (value) {
            std::string text;
            auto d = shortest_decimal(*value);
            if (d.negative) text += '-';
            append_plain_decimal(text, d, false);
            atom(text);
        }
        out_ += ')';
    }
    void number(std::optional<std::uint32_t> value) {
        out_ += '(';
        if (value) atom(std::to_string(*value));
        out_ += ')';
    }

    void media(const Attrs& a, const std::string& src, const MediaMeta& m,
               const std::optional<Inlines>& caption) {
        attrs(a);
        atom(src);
        // The media metadata is one nested list of six optional values in a fixed order.
        out_ += '(';
        optional_atom(m.alt);
        number(m.width);
        number(m.height);
        number(m.duration);
        optional_atom(m.mime);
        optional_atom(m.poster);
        out_ += ')';
        push_optional_inlines(caption);
    }

    void enter(const Block& block) {
        out_ += '(';
        atom(block_kind_name(block.kind));
        // Pushed before fields runs, so it is popped after every sequence that fields pushes.
        later(")");
        std::visit([&](const auto& b) { fields(b); }, static_cast<const BlockKindVariant&>(block.kind));
    }

    // Scalars are written now; sequences are pushed last first.
    void fields(const Section& b) {
        // Output order is the reverse of push order, so the title comes out before the children.
        attrs(b.attrs);
        push_blocks(b.children);
        push_inlines(b.title);
    }
    void fields(const Paragraph& b) { push_inlines(b.content); }
    // The block type precedes the attributes, and the title comes out before the content.
    void fields(const SemanticBlock& b) {
        atom(semantic_block_type_name(b.block_type));
        attrs(b.attrs);
        push_inlines(b.content);
        push_optional_inlines(b.title);
    }
    void fields(const Callout& b) {
        atom(callout_type_name(b.callout_type));
        attrs(b.attrs);
        push_inlines(b.content);
    }
    void fields(const Table& b) {
        attrs(b.attrs);
        push_rows(b.rows);
        // Comes out as caption, then headers, then rows.
        push_row(b.headers);
        push_optional_inlines(b.caption);
    }
    void fields(const Figure& b) { media(b.attrs, b.src, b.meta, b.caption); }
    void fields(const Audio& b) { media(b.attrs, b.src, b.meta, b.caption); }
    void fields(const Video& b) { media(b.attrs, b.src, b.meta, b.caption); }
    void fields(const CodeBlock& b) {
        optional_atom(b.lang);
        attrs(b.attrs);
        atom(b.code);
    }
    void fields(const BlockQuote& b) { push_blocks(b.content); }
    // The list kind is a fixed atom, "ordered" or "bullet", rather than a flag.
    void fields(const List& b) {
        atom(b.ordered ? "ordered" : "bullet");
        push_items(b.items);
    }
    void fields(const SkillBlock& b) {
        atom(skill_block_type_name(b.skill_type));
        attrs(b.attrs);
        push_blocks(b.children);
        push_inlines(b.content);
        push_optional_inlines(b.title);
    }
    // A thematic break is only its tag inside parentheses.
    void fields(const ThematicBreak&) {}

    void enter(const Inline& node) {
        out_ += '(';
        atom(inline_name(node));
        later(")");
        std::visit([&](const auto& n) { fields(n); }, static_cast<const InlineVariant&>(node));
    }

    void fields(const Text& n) { atom(n.text); }
    void fields(const Emphasis& n) { push_inlines(n.content); }
    void fields(const Strong& n) { push_inlines(n.content); }
    void fields(const InlineCode& n) { atom(n.code); }
    // The URL is a scalar, so it is written before the link text.
    void fields(const Link& n) {
        atom(n.url);
        push_inlines(n.text);
    }
    void fields(const Image& n) {
        atom(n.alt);
        atom(n.src);
    }
    void fields(const Reference& n) { atom(n.target); }
    void fields(const Footnote& n) { push_inlines(n.content); }
    // Soft and hard breaks likewise carry nothing but the tag.
    void fields(const SoftBreak&) {}
    void fields(const HardBreak&) {}
};

}  // namespace

bool is_stored_seal_attribute(std::string_view key) {
    // These are exactly the attributes the form skips, so a stored seal never feeds into its own
    // hash.
    return key == "hash" || key == "full_hash" || key == "signature";
}

std::string full_canonical_form(const Block& block) {
    std::string out;
    FormWriter(out).write(block);
    return out;
}

std::string compute_skill_full_hash(const Block& block) {
    // The result is the form's name, then ":sha256:", then 64 lower-case hex digits, so the hash
    // names the form it was taken over.
    std::string prefix(kFullFormName);
    prefix += ":sha256:";
    return sha256_hex(prefix, full_canonical_form(block));
}

}  // namespace kwo_skill
