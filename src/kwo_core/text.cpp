/*
 * Defines the three styles that append_styled_inlines uses to walk inline content. Each open
 * either writes a leaf and returns false, or writes a container's prefix and returns true so the
 * cursor enters it; close writes the suffix when the cursor leaves. The styles differ in what they
 * keep: Plain keeps readable text, Markdown rebuilds the markup, and the lint style keeps footnote
 * content but drops image alt text.
 */
#include "text.hpp"

namespace kwo_core {

namespace {

struct PlainStyle : InlineStyleBase {
    // The comma expression runs the append and then yields false, so the leaf's subtree is
    // skipped.
    bool open(std::string& out, const Text& t) const { return out.append(t.text), false; }
    bool open(std::string&, const Emphasis&) const { return true; }
    bool open(std::string&, const Strong&) const { return true; }
    bool open(std::string& out, const InlineCode& c) const { return out.append(c.code), false; }
    // Entering a link writes only its text; this style never writes the address.
    bool open(std::string&, const Link&) const { return true; }
    bool open(std::string& out, const Image& i) const { return out.append(i.alt), false; }
    bool open(std::string&, const Reference&) const { return false; }
    // A footnote's content is not part of the readable text of its paragraph.
    bool open(std::string&, const Footnote&) const { return false; }
    bool open(std::string& out, const SoftBreak&) const { return out.push_back(' '), false; }
    bool open(std::string& out, const HardBreak&) const { return out.push_back(' '), false; }
};

// Has no base because it writes its own closers. The template close below covers every other node
// type, so the std::visit in append_styled_inlines has an overload for each one.
struct MarkdownStyle {
    bool open(std::string& out, const Text& t) const { return out.append(t.text), false; }
    bool open(std::string& out, const Emphasis&) const { return out.push_back('*'), true; }
    bool open(std::string& out, const Strong&) const { return out.append("**"), true; }
    bool open(std::string& out, const InlineCode& c) const {
        out.push_back('`');
        out.append(c.code);
        out.push_back('`');
        return false;
    }
    bool open(std::string& out, const Link&) const { return out.push_back('['), true; }
    bool open(std::string& out, const Image& i) const { return append_markdown_image(out, i), false; }
    // A reference to r becomes [r](#r), a link to the anchor of the same name.
    bool open(std::string& out, const Reference& r) const {
        out.push_back('[');
        out.append(r.target);
        out.append("](#");
        out.append(r.target);
        out.push_back(')');
        return false;
    }
    // A footnote with content n becomes [^n]; close adds the final bracket.
    bool open(std::string& out, const Footnote&) const { return out.append("[^"), true; }
    bool open(std::string& out, const SoftBreak&) const { return out.push_back('\n'), false; }
    // Two trailing spaces before the line feed are Markdown's form of a hard break, unlike the
    // bare line feed of a soft break.
    bool open(std::string& out, const HardBreak&) const { return out.append("  \n"), false; }

    void close(std::string& out, const Emphasis&) const { out.push_back('*'); }
    void close(std::string& out, const Strong&) const { out.append("**"); }
    // A link with text docs to u becomes [docs](u): the text comes from the entered content, and
    // the address is written only on leaving.
    void close(std::string& out, const Link& l) const {
        out.append("](");
        out.append(l.url);
        out.push_back(')');
    }
    void close(std::string& out, const Footnote&) const { out.push_back(']'); }
    template <class Leaf>
    void close(std::string&, const Leaf&) const {}
};

struct LintPlainStyle : InlineStyleBase {
    bool open(std::string& out, const Text& t) const { return out.append(t.text), false; }
    bool open(std::string& out, const InlineCode& c) const { return out.append(c.code), false; }
    bool open(std::string& out, const SoftBreak&) const { return out.push_back(' '), false; }
    bool open(std::string& out, const HardBreak&) const { return out.push_back(' '), false; }
    bool open(std::string&, const Image&) const { return false; }
    bool open(std::string&, const Reference&) const { return false; }
    bool open(std::string&, const Emphasis&) const { return true; }
    bool open(std::string&, const Strong&) const { return true; }
    bool open(std::string&, const Link&) const { return true; }
    // Unlike PlainStyle, this style enters footnote content, so its words reach lint.
    bool open(std::string&, const Footnote&) const { return true; }
};

}  // namespace

void append_markdown_image(std::string& out, const Image& image) {
    out.append("![");
    out.append(image.alt);
    out.append("](");
    out.append(image.src);
    out.push_back(')');
}

void append_inlines_text(std::string& out, const Inlines& inlines, TextStyle style) {
    // Any style other than Markdown is written as Plain; the lint style is reached only through
    // inlines_to_lint_text.
    if (style == TextStyle::Markdown) append_styled_inlines(out, inlines, MarkdownStyle{});
    else append_styled_inlines(out, inlines, PlainStyle{});
}

std::string inlines_to_text(const Inlines& inlines, TextStyle style) {
    std::string out;
    append_inlines_text(out, inlines, style);
    return out;
}

std::string inlines_to_lint_text(const Inlines& inlines) {
    std::string out;
    append_styled_inlines(out, inlines, LintPlainStyle{});
    return out;
}

}  // namespace kwo_core
