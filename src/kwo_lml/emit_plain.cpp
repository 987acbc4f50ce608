// Plain inline text, table rows and list item lines, shared by every LML mode.
#include "../kwo_core/text.hpp"
#include "emit_mode.hpp"

namespace kwo_lml {

using namespace kwo_core;

namespace {

// Drops all markup. Text, code, images, references and breaks write their own text and return
// false. Emphasis, strong, link and footnote write nothing on opening and return true. Only a link
// adds anything on closing: " (url)".
struct PlainStyle : InlineStyleBase {
    using InlineStyleBase::close;
    bool open(std::string& out, const Text& t) const { out += t.text; return false; }
    bool open(std::string&, const Emphasis&) const { return true; }
    bool open(std::string&, const Strong&) const { return true; }
    bool open(std::string& out, const InlineCode& c) const { out += c.code; return false; }
    bool open(std::string&, const Link&) const { return true; }
    bool open(std::string& out, const Image& i) const {
        append_markdown_image(out, i);
        return false;
    }
    // A reference target "fig-1" becomes "@fig-1".
    bool open(std::string& out, const Reference& r) const {
        out += '@';
        out += r.target;
        return false;
    }
    bool open(std::string&, const Footnote&) const { return true; }
    bool open(std::string& out, const SoftBreak&) const { out += ' '; return false; }
    bool open(std::string& out, const HardBreak&) const { out += '\n'; return false; }
    void close(std::string& out, const Link& l) const {
        out += " (";
        out += l.url;
        out += ')';
    }
};

}  // namespace

void PlainText::write(const Inlines& inlines) { append_styled_inlines(out_, inlines, PlainStyle{}); }

namespace {

void write_row(PlainText& plain, const Row& cells) {
    std::string& out = plain.out();
    out += '|';
    for (const Cell& cell : cells) {
        out += ' ';
        plain.write(cell);
        out += " |";
    }
    out += '\n';
}

}  // namespace

// The separator row has one " --- |" per header cell, so two headers give "| --- | --- |". Body
// rows are written as they are, whatever their cell count.
void emit_table_rows(PlainText& plain, const Row& headers, const std::vector<Row>& rows) {
    write_row(plain, headers);
    std::string& out = plain.out();
    out += '|';
    for (std::size_t i = 0; i < headers.size(); ++i) out += " --- |";
    out += '\n';
    for (const Row& row : rows) write_row(plain, row);
}

}  // namespace kwo_lml

namespace kwo_lml {

// The index counts from zero, so an ordered list's first item starts with "1. ".
void emit_item_line(PlainText& plain, bool ordered, std::size_t index, const ListItem& item) {
    std::string& out = plain.out();
    if (ordered) {
        append_decimal(out, static_cast<std::uint64_t>(index) + 1);
        out += ". ";
    } else {
        out += "- ";
    }
    plain.write(item.content);
    out += '\n';
}

}  // namespace kwo_lml
