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
std::size_t run_opener_length(std::string_view text, bool stars = true) {
    if ((stars && text.starts_with("**")) || text.starts_with("![")) return 2;
    if (text.starts_with("@ref[")) return 5;
    return 0;
}

class InlineWriter {
public:
    // `raw_depth`: how deep in nested content text may begin with a run opener as is
    // (-1: nowhere).
    // `nested_stars`: whether "**" is written as is inside nested content too, where it
    // may close the enclosing strong.
    InlineWriter(std::string& out, int raw_depth, bool nested_stars)
        : out_(out), raw_depth_(raw_depth), nested_stars_(nested_stars) {}

    void write_range(const Inlines& list, int depth) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Inline* next = i + 1 < list.size() ? &list[i + 1] : nullptr;
            bool after_text = i > 0 && std::holds_alternative<Text>(list[i - 1]);
            if (const auto* text = std::get_if<Text>(&list[i])) {
                write_text(text->text, after_text, next, depth);
            } else {
                write_node(list[i], depth);
            }
        }
    }

private:
    void write_nested(std::string_view open, const Inlines& content, std::string_view close, int depth) {
        out_.append(open);
        if (depth >= kMaxInlineDepth) {
            write_text(inlines_to_text(content, TextStyle::Plain), false, nullptr, -1);
        } else if (open == "**") {
            // Stars that end strong content join the closing run, which the parser
            // splits as "**" pairs and a last "*": written as they are, they read back so.
            std::size_t run = trailing_star_run(content);
            write_range(Inlines(content.begin(), content.end() - static_cast<std::ptrdiff_t>(run)), depth + 1);
            for (std::size_t i = content.size() - run; i < content.size(); ++i) out_.append(std::get<Text>(content[i]).text);
        } else {
            write_range(content, depth + 1);
        }
        out_.append(close);
    }

    // How many text nodes at the end are "**" pairs and a last "*".
    static std::size_t trailing_star_run(const Inlines& content) {
        std::size_t run = 0;
        for (std::size_t i = content.size(); i > 0; --i) {
            const auto* text = std::get_if<Text>(&content[i - 1]);
            bool last = i == content.size();
            if (!text || !(text->text == "**" || (last && text->text == "*"))) break;
            ++run;
        }
        return run;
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
    void write_text(std::string_view text, bool split, const Inline* next, int depth) {
        std::size_t i = 0;
        if (depth >= 0 && depth <= raw_depth_) {
            // A run opener splits the text by itself.
            i = run_opener_length(text, depth == 0 || nested_stars_);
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
    int raw_depth_;
    bool nested_stars_;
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

std::string write_with(const Inlines& inlines, int raw_depth, bool nested_stars = true) {
    std::string out;
    InlineWriter(out, raw_depth, nested_stars).write_range(inlines, 0);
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
    // Inside strong content "**" may close the enclosing mark, so the writer tries
    // without those, then with the top level alone.
    if (has_run_opener(inlines, 0)) {
        struct Attempt {
            int raw_depth;
            bool nested_stars;
        };
        for (Attempt attempt : {Attempt{kMaxInlineDepth, true}, Attempt{kMaxInlineDepth, false}, Attempt{0, true}}) {
            std::string raw = write_with(inlines, attempt.raw_depth, attempt.nested_stars);
            kwo_parser::NestingBudget budget;
            if (same_inlines(kwo_parser::parse_inlines(raw, budget), inlines)) return raw;
        }
    }
    return write_with(inlines, -1);
}

}  // namespace kwo_writer
