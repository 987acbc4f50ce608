// Plain inline text, table rows and list item lines, shared by every LML mode.
#include "emit_mode.hpp"

namespace kwo_lml {

using namespace kwo_core;

void PlainText::write(const Inlines& inlines) {
    stack_.push_back({inlines.data(), inlines.data() + inlines.size(), nullptr});
    while (!stack_.empty()) {
        Frame& top = stack_.back();
        if (top.next == top.end) {
            if (top.link) {
                out_ += " (";
                out_ += top.link->url;
                out_ += ')';
            }
            stack_.pop_back();
            continue;
        }
        const Inline& node = *top.next++;
        const Link* link = nullptr;
        if (const Inlines* content = open(node, link))
            stack_.push_back({content->data(), content->data() + content->size(), link});
    }
}

const Inlines* PlainText::open(const Inline& node, const Link*& link) {
    if (const auto* text = std::get_if<Text>(&node)) {
        out_ += text->text;
    } else if (const auto* em = std::get_if<Emphasis>(&node)) {
        return &em->content;
    } else if (const auto* strong = std::get_if<Strong>(&node)) {
        return &strong->content;
    } else if (const auto* code = std::get_if<InlineCode>(&node)) {
        out_ += code->code;
    } else if (const auto* l = std::get_if<Link>(&node)) {
        link = l;
        return &l->text;
    } else if (const auto* image = std::get_if<Image>(&node)) {
        out_ += "![";
        out_ += image->alt;
        out_ += "](";
        out_ += image->src;
        out_ += ')';
    } else if (const auto* ref = std::get_if<Reference>(&node)) {
        out_ += '@';
        out_ += ref->target;
    } else if (const auto* note = std::get_if<Footnote>(&node)) {
        return &note->content;
    } else if (std::holds_alternative<SoftBreak>(node)) {
        out_ += ' ';
    } else {
        out_ += '\n';
    }
    return nullptr;
}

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

BlockRun BlockRun::of_blocks(const Blocks& blocks, std::size_t depth) {
    BlockRun run;
    run.next = blocks.data();
    run.end = blocks.data() + blocks.size();
    run.depth = depth;
    return run;
}

BlockRun BlockRun::of_items(const List& list, std::size_t depth) {
    BlockRun run;
    run.first_item = run.next_item = list.items.data();
    run.end_item = list.items.data() + list.items.size();
    run.ordered = list.ordered;
    run.depth = depth;
    run.close_tail = "\n";  // every list ends with an empty line, items or none
    return run;
}

void emit_item_line(PlainText& plain, const BlockRun& list, const ListItem& item) {
    std::string& out = plain.out();
    if (list.ordered) {
        append_decimal(out, static_cast<std::uint64_t>(&item - list.first_item) + 1);
        out += ". ";
    } else {
        out += "- ";
    }
    plain.write(item.content);
    out += '\n';
}

}  // namespace kwo_lml
