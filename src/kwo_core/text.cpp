#include "text.hpp"

#include <vector>

namespace kwo_core {

namespace {

// One inline list being converted: where we are in it and what to write once it is done
// (the closing markup of the emphasis, strong, link or footnote that holds it). Nested
// lists are walked with this explicit stack, so any depth of nesting is safe.
struct Frame {
    const Inlines* list;
    std::size_t next;
    std::string_view close_before;  // e.g. "](" of a link, "*" of emphasis
    std::string_view close_url;     // the link's address
    std::string_view close_after;   // ")" of a link
};

class TextWriter {
public:
    TextWriter(std::string& out, TextStyle style) : out_(out), markdown_(style == TextStyle::Markdown) {}

    void run(const Inlines& inlines) {
        stack_.push_back({&inlines, 0, {}, {}, {}});
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            if (top.next == top.list->size()) {
                close(top);
                stack_.pop_back();
                continue;
            }
            const Inline& node = (*top.list)[top.next++];
            std::visit([&](const auto& n) { write(n); }, static_cast<const InlineVariant&>(node));
        }
    }

private:
    void close(const Frame& f) {
        out_.append(f.close_before);
        out_.append(f.close_url);
        out_.append(f.close_after);
    }

    // Opens a nested list; in Plain style no markup is written around it.
    void enter(const Inlines& list, std::string_view open, std::string_view close_before,
               std::string_view close_url = {}, std::string_view close_after = {}) {
        if (!markdown_) {
            stack_.push_back({&list, 0, {}, {}, {}});
            return;
        }
        out_.append(open);
        stack_.push_back({&list, 0, close_before, close_url, close_after});
    }

    void write(const Text& t) { out_.append(t.text); }
    void write(const Emphasis& e) { enter(e.content, "*", "*"); }
    void write(const Strong& s) { enter(s.content, "**", "**"); }
    void write(const InlineCode& c) {
        if (markdown_) out_.push_back('`');
        out_.append(c.code);
        if (markdown_) out_.push_back('`');
    }
    void write(const Link& l) { enter(l.text, "[", "](", l.url, ")"); }
    void write(const Image& i) {
        if (!markdown_) {
            out_.append(i.alt);
            return;
        }
        out_.append("![");
        out_.append(i.alt);
        out_.append("](");
        out_.append(i.src);
        out_.push_back(')');
    }
    void write(const Reference& r) {
        if (!markdown_) return;
        out_.push_back('[');
        out_.append(r.target);
        out_.append("](#");
        out_.append(r.target);
        out_.push_back(')');
    }
    void write(const Footnote& f) {
        // A footnote's content is not part of the readable text of its paragraph.
        if (markdown_) enter(f.content, "[^", "]");
    }
    void write(const SoftBreak&) { out_.push_back(markdown_ ? '\n' : ' '); }
    void write(const HardBreak&) { out_.append(markdown_ ? "  \n" : " "); }

    std::string& out_;
    bool markdown_;
    std::vector<Frame> stack_;
};

}  // namespace

void append_inlines_text(std::string& out, const Inlines& inlines, TextStyle style) {
    if (inlines.empty()) return;
    TextWriter(out, style).run(inlines);
}

}  // namespace kwo_core
