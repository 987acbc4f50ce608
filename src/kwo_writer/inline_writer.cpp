#include "inline_writer.hpp"

#include <optional>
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

    void write_range(const Inlines& list, int depth) { write_range(list, list.size(), depth); }

    // The first `count` nodes of `list`.
    // An attempt that writes run openers as they stood gives up at the first mark it
    // cannot spell: the parser would not read that back unchanged anyway.
    bool gave_up() const { return gave_up_; }

    void write_range(const Inlines& list, std::size_t count, int depth) {
        for (std::size_t i = 0; i < count && !gave_up_; ++i) {
            const Inline* next = i + 1 < count ? &list[i + 1] : nullptr;
            bool after_text = i > 0 && std::holds_alternative<Text>(list[i - 1]);
            if (const auto* text = std::get_if<Text>(&list[i])) {
                write_text(text->text, after_text, next, depth);
            } else {
                write_node(list[i], depth);
            }
        }
    }

private:
    // Strong, emphasis, footnote and link text: the marks around the content. Where
    // the content holds the closing mark itself (the parser finds closers by plain
    // search), or an opening star would join the closing run of a strong right before
    // it, the marks have no spelling: the content is written without them, and a
    // link's address follows as text, so that no text is lost.
    void write_nested(std::string_view open, const Inlines& content, std::string_view close,
                      const std::string* url, int depth) {
        std::size_t start = out_.size();
        bool after_star = open[0] == '*' && start > 0 && start == raw_star_end_;
        out_.append(open);
        std::size_t inner = out_.size();
        std::size_t inner_end;
        if (depth >= kMaxInlineDepth) {
            std::string plain;
            append_inlines_text(plain, content, TextStyle::Plain);
            write_text(plain, false, nullptr, -1);
            inner_end = out_.size();
        } else if (open == "**") {
            // Stars that end strong content join the closing run, which the parser
            // splits as "**" pairs and a last "*": written as they are, they read back so.
            std::size_t run = trailing_star_run(content);
            write_range(content, content.size() - run, depth + 1);
            inner_end = out_.size();
            for (std::size_t i = content.size() - run; i < content.size(); ++i) out_.append(std::get<Text>(content[i]).text);
        } else {
            write_range(content, depth + 1);
            inner_end = out_.size();
        }
        out_.append(close);
        bool closes_early;
        if (open == "**") {
            // The parser takes the last two stars of the run that holds the first "**":
            // that run must be the one that ends the text written so far.
            std::size_t found = out_.find("**", inner);
            std::size_t before_run = last_non_star();
            closes_early = found == std::string::npos || (before_run != std::string::npos && found < before_run);
        } else {
            std::string_view written = std::string_view(out_).substr(inner, inner_end - inner);
            closes_early = written.find(open == "[" ? std::string_view("]") : open) != std::string_view::npos;
        }
        if (open == "*" && content.empty()) closes_early = true;  // "**" would open strong
        if (url && url->find(')') != std::string::npos) closes_early = true;
        if (after_star || closes_early) {
            if (raw_depth_ >= 0) {
                gave_up_ = true;
                return;
            }
            // The content as written stays, without the marks around it.
            out_.resize(out_.size() - close.size());
            out_.erase(start, open.size());
            star_scan_ = 0;  // positions moved
            last_non_star_ = std::string::npos;
            if (url) write_text("(" + *url + ")", true, nullptr, -1);
            return;
        }
        if (url) out_.append(*url).push_back(')');
        if (open == "**") raw_star_end_ = out_.size();
    }

    // Code, images and references whose text holds their own closing mark are written
    // as literal text.
    void write_verbatim(std::string_view open, std::string_view body, std::string_view close, char closer) {
        std::string whole = std::string(open) + std::string(body) + std::string(close);
        if (body.find(closer) != std::string_view::npos) return write_text(whole, true, nullptr, -1);
        out_.append(whole);
    }

    // The position of the last byte written that is not a star; each byte is looked
    // at once, however many strong marks ask.
    std::size_t last_non_star() {
        if (star_scan_ > out_.size()) {
            star_scan_ = 0;
            last_non_star_ = std::string::npos;
        }
        for (; star_scan_ < out_.size(); ++star_scan_)
            if (out_[star_scan_] != '*') last_non_star_ = star_scan_;
        return last_non_star_;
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
                    write_nested("*", n.content, "*", nullptr, depth);
                } else if constexpr (std::is_same_v<T, Strong>) {
                    write_nested("**", n.content, "**", nullptr, depth);
                } else if constexpr (std::is_same_v<T, Footnote>) {
                    write_nested("~", n.content, "~", nullptr, depth);
                } else if constexpr (std::is_same_v<T, Link>) {
                    write_nested("[", n.text, "](", &n.url, depth);
                } else if constexpr (std::is_same_v<T, InlineCode>) {
                    write_verbatim("`", n.code, "`", '`');
                } else if constexpr (std::is_same_v<T, Image>) {
                    bool fits = n.alt.find(']') == std::string::npos && n.src.find(')') == std::string::npos;
                    std::string whole = "![" + n.alt + "](" + n.src + ")";
                    if (fits) out_.append(whole);
                    else write_text(whole, true, nullptr, -1);
                } else if constexpr (std::is_same_v<T, Reference>) {
                    write_verbatim("@ref[", n.target, "]", ']');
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
    std::size_t raw_star_end_ = std::string::npos;  // just past the last strong written
    bool gave_up_ = false;
    std::size_t star_scan_ = 0;                     // out_ is scanned for stars up to here
    std::size_t last_non_star_ = std::string::npos;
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

// Empty when an attempt with run openers gave up.
std::optional<std::string> attempt_with(const Inlines& inlines, int raw_depth, bool nested_stars) {
    std::string out;
    InlineWriter writer(out, raw_depth, nested_stars);
    writer.write_range(inlines, 0);
    if (writer.gave_up()) return std::nullopt;
    return out;
}

std::string write_with(const Inlines& inlines, int raw_depth) {
    return *attempt_with(inlines, raw_depth, true);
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

namespace {

// The characters of text, code, addresses and targets that are not white space, in order.
void append_visible(std::string& out, const Inlines& list, int depth) {
    auto add = [&](std::string_view text) {
        for (char c : text)
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') out.push_back(c);
    };
    for (const Inline& node : list) {
        std::visit(
            [&](const auto& n) {
                using T = std::decay_t<decltype(n)>;
                if constexpr (std::is_same_v<T, Text>) add(n.text);
                else if constexpr (std::is_same_v<T, InlineCode>) add(n.code);
                else if constexpr (std::is_same_v<T, Image>) add(n.alt), add(n.src);
                else if constexpr (std::is_same_v<T, Reference>) add(n.target);
                else if constexpr (std::is_same_v<T, Link>) {
                    if (depth < kMaxInlineDepth) append_visible(out, n.text, depth + 1);
                    add(n.url);
                } else if constexpr (std::is_same_v<T, Emphasis> || std::is_same_v<T, Strong> ||
                                     std::is_same_v<T, Footnote>) {
                    if (depth < kMaxInlineDepth) append_visible(out, n.content, depth + 1);
                }
            },
            static_cast<const InlineVariant&>(node));
    }
}

bool only_text(const Inlines& list) {
    for (const Inline& node : list)
        if (!std::holds_alternative<Text>(node) && !std::holds_alternative<SoftBreak>(node) &&
            !std::holds_alternative<HardBreak>(node))
            return false;
    return true;
}

}  // namespace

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
            auto raw = attempt_with(inlines, attempt.raw_depth, attempt.nested_stars);
            if (!raw) continue;
            kwo_parser::NestingBudget budget;
            if (same_inlines(kwo_parser::parse_inlines(*raw, budget), inlines)) return *raw;
        }
    }
    std::string out = write_with(inlines, -1);
    if (only_text(inlines)) return out;  // escaped text always reads back as its text
    // Marks nested in ways the syntax cannot spell may still mix; if that would lose
    // any text, the content is written as literal text instead.
    kwo_parser::NestingBudget budget;
    Inlines back = kwo_parser::parse_inlines(out, budget);
    if (same_inlines(back, inlines)) return out;
    std::string want, got;
    append_visible(want, inlines, 0);
    append_visible(got, back, 0);
    return want == got ? out : write_literal(inlines);
}

std::string write_literal(const Inlines& inlines) {
    Inlines literal;
    std::string text;
    append_inlines_text(text, inlines, TextStyle::Markdown);
    literal.emplace_back(Text{std::move(text)});
    return write_with(literal, -1);
}

bool keeps_text(std::string_view source, const Inlines& inlines) {
    kwo_parser::NestingBudget budget;
    std::string want, got;
    append_visible(want, inlines, 0);
    append_visible(got, kwo_parser::parse_inlines(source, budget), 0);
    return want == got;
}

}  // namespace kwo_writer
