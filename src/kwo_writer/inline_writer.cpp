#include "inline_writer.hpp"

#include <type_traits>
#include <variant>

#include "../kwo_core/text.hpp"
#include "../kwo_parser/inline.hpp"

namespace kwo_writer {

namespace {

using namespace kwo_core;

// Content nested deeper than this is written as its plain text: the parser keeps no
// deeper structure anyway, and the writer's own recursion stays bounded.
constexpr int kMaxInlineDepth = 300;

// Bytes that open a mark of their own wherever they stand in text.
constexpr bool is_mark_byte(char c) { return c == '*' || c == '`' || c == '[' || c == '~' || c == '\\'; }

// Openers the parser reads as one run when they do not complete ("**", "![",
// "@ref["): text that begins with one came from such an opener, and writing it as is
// keeps it one text node.
std::size_t run_opener_length(std::string_view text) {
    if (text.starts_with("**") || text.starts_with("![")) return 2;
    if (text.starts_with("@ref[")) return 5;
    return 0;
}

class InlineWriter {
public:
    InlineWriter(std::string& out, bool raw_openers) : out_(out), raw_openers_(raw_openers) {}

    void write_range(const Inlines& list, int depth) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Inline* next = i + 1 < list.size() ? &list[i + 1] : nullptr;
            bool after_text = i > 0 && std::holds_alternative<Text>(list[i - 1]);
            if (const auto* text = std::get_if<Text>(&list[i])) {
                write_text(text->text, after_text, next);
            } else {
                write_node(list[i], depth);
            }
        }
    }

private:
    void write_nested(std::string_view open, const Inlines& content, std::string_view close, int depth) {
        out_.append(open);
        if (depth >= kMaxInlineDepth) {
            write_text(inlines_to_text(content, TextStyle::Plain), false, nullptr);
        } else {
            write_range(content, depth + 1);
        }
        out_.append(close);
    }

    void write_node(const Inline& node, int depth) {
        std::visit(
            [&](const auto& n) {
                using T = std::decay_t<decltype(n)>;
                if constexpr (std::is_same_v<T, Emphasis>) {
                    write_nested("*", n.content, "*", depth);
                } else if constexpr (std::is_same_v<T, Strong>) {
                    write_nested("**", n.content, "**", depth);
                } else if constexpr (std::is_same_v<T, Footnote>) {
                    write_nested("~", n.content, "~", depth);
                } else if constexpr (std::is_same_v<T, Link>) {
                    write_nested("[", n.text, "](", depth);
                    out_.append(n.url).push_back(')');
                } else if constexpr (std::is_same_v<T, InlineCode>) {
                    out_.append("`").append(n.code).push_back('`');
                } else if constexpr (std::is_same_v<T, Image>) {
                    out_.append("![").append(n.alt).append("](").append(n.src).push_back(')');
                } else if constexpr (std::is_same_v<T, Reference>) {
                    out_.append("@ref[").append(n.target).push_back(']');
                } else if constexpr (std::is_same_v<T, SoftBreak> || std::is_same_v<T, HardBreak>) {
                    out_.push_back('\n');
                }
            },
            static_cast<const InlineVariant&>(node));
    }

    // `split`: the text follows another text node, so it must begin a node of its own;
    // an escaped first character does that. `next` is the node written after it.
    void write_text(std::string_view text, bool split, const Inline* next) {
        std::size_t i = 0;
        if (raw_openers_) {
            // A run opener splits the text by itself.
            i = run_opener_length(text);
            out_.append(text.substr(0, i));
        }
        bool before_link = next && std::holds_alternative<Link>(*next);
        for (; i < text.size(); ++i) {
            char c = text[i];
            bool escape = (i == 0 && split) || is_mark_byte(c);
            // A backslash that ends the inline text is literal as it stands.
            if (c == '\\' && i + 1 == text.size() && !next) escape = split && i == 0;
            // "!" or "@ref" right before a link's "[" would open an image or a reference.
            if (before_link && ((c == '!' && i + 1 == text.size()) || (c == '@' && text.substr(i) == "@ref"))) {
                escape = true;
            }
            if (escape) out_.push_back('\\');
            out_.push_back(c);
        }
    }

    std::string& out_;
    bool raw_openers_;
};

bool has_run_opener(const Inlines& list, int depth) {
    if (depth >= kMaxInlineDepth) return false;
    for (const Inline& node : list) {
        if (const auto* text = std::get_if<Text>(&node)) {
            if (run_opener_length(text->text) > 0) return true;
        } else if (const auto* em = std::get_if<Emphasis>(&node)) {
            if (has_run_opener(em->content, depth + 1)) return true;
        } else if (const auto* strong = std::get_if<Strong>(&node)) {
            if (has_run_opener(strong->content, depth + 1)) return true;
        } else if (const auto* note = std::get_if<Footnote>(&node)) {
            if (has_run_opener(note->content, depth + 1)) return true;
        } else if (const auto* link = std::get_if<Link>(&node)) {
            if (has_run_opener(link->text, depth + 1)) return true;
        }
    }
    return false;
}

std::string write_with(const Inlines& inlines, bool raw_openers) {
    std::string out;
    InlineWriter(out, raw_openers).write_range(inlines, 0);
    return out;
}

bool same_node(const Inline& a, const Inline& b) {
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b);
            if constexpr (std::is_same_v<T, Text>) return x.text == y.text;
            else if constexpr (std::is_same_v<T, InlineCode>) return x.code == y.code;
            else if constexpr (std::is_same_v<T, Link>) return x.url == y.url && same_inlines(x.text, y.text);
            else if constexpr (std::is_same_v<T, Image>) return x.alt == y.alt && x.src == y.src;
            else if constexpr (std::is_same_v<T, Reference>) return x.target == y.target;
            else if constexpr (std::is_same_v<T, SoftBreak> || std::is_same_v<T, HardBreak>) return true;
            else return same_inlines(x.content, y.content);
        },
        static_cast<const InlineVariant&>(a));
}

}  // namespace

bool same_inlines(const Inlines& a, const Inlines& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_node(a[i], b[i])) return false;
    return true;
}

std::string write_inlines(const Inlines& inlines) {
    // Text that begins with an opener the parser left incomplete is written as is when
    // the parser reads that back unchanged; otherwise every mark is escaped.
    if (has_run_opener(inlines, 0)) {
        std::string raw = write_with(inlines, true);
        kwo_parser::NestingBudget budget;
        if (same_inlines(kwo_parser::parse_inlines(raw, budget), inlines)) return raw;
    }
    return write_with(inlines, false);
}

}  // namespace kwo_writer
