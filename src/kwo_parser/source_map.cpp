#include "source_map.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "source_lines.hpp"

namespace kwo_parser {

namespace {

using kwo_core::Block;
using kwo_core::Blocks;
using kwo_core::Span;

// A text the parser read: its lines, each a view into the source with its offset in
// that text. Nested texts are made of pieces of source lines, so a view's address
// gives its place in the source.
using TextLines = std::shared_ptr<const Lines>;

class SpanMapper {
public:
    SpanMapper(std::string_view source, SourceSpans& out) : source_(source), out_(out) {}

    void run(const Blocks& blocks) {
        stack_.push_back({&blocks, std::make_shared<const Lines>(split_lines(source_))});
        while (!stack_.empty()) {
            Work work = std::move(stack_.back());
            stack_.pop_back();
            for (const Block& block : *work.blocks) visit(block, work.text);
        }
    }

private:
    struct Work {
        const Blocks* blocks;
        TextLines text;
    };

    std::uint64_t to_source(const Lines& lines, std::uint64_t offset) const {
        auto after = std::upper_bound(lines.begin(), lines.end(), offset,
                                      [](std::uint64_t at, const Line& l) { return at < l.start; });
        if (after == lines.begin()) return 0;
        const Line& line = *(after - 1);
        std::uint64_t column = std::min<std::uint64_t>(offset - line.start, line.text.size());
        return static_cast<std::uint64_t>(line.text.data() - source_.data()) + column;
    }

    // The lines of `text` that a block spanning `span` covers.
    static std::pair<std::size_t, std::size_t> covered(const Lines& lines, Span span) {
        auto first = std::lower_bound(lines.begin(), lines.end(), span.start,
                                      [](const Line& l, std::uint64_t at) { return l.start < at; });
        auto last = std::upper_bound(first, lines.end(), span.end,
                                     [](std::uint64_t at, const Line& l) { return at < l.start; });
        return {static_cast<std::size_t>(first - lines.begin()),
                static_cast<std::size_t>(last - lines.begin())};
    }

    void nest(const Blocks& blocks, const std::vector<std::string_view>& pieces) {
        if (blocks.empty() || pieces.empty()) return;
        stack_.push_back({&blocks, std::make_shared<const Lines>(nested_text_lines(pieces))});
    }

    void visit(const Block& block, const TextLines& text) {
        const Lines& lines = *text;
        out_[&block] = {to_source(lines, block.span.start), to_source(lines, block.span.end)};
        auto [first, last] = covered(lines, block.span);
        std::vector<std::string_view> pieces;
        if (auto* section = std::get_if<kwo_core::Section>(&block.kind)) {
            // The body starts on the line after the directive line.
            for (std::size_t i = first + 1; i < last; ++i) pieces.push_back(lines[i].text);
            nest(section->children, pieces);
        } else if (auto* quote = std::get_if<kwo_core::BlockQuote>(&block.kind)) {
            for (std::size_t i = first; i < last; ++i) pieces.push_back(quote_line_content(lines[i].text));
            nest(quote->content, pieces);
        } else if (auto* list = std::get_if<kwo_core::List>(&block.kind)) {
            if (!list->ordered) visit_items(*list, lines, first, last);
        } else if (auto* skill = std::get_if<kwo_core::SkillBlock>(&block.kind)) {
            // Nested skill blocks are read from the same text.
            if (!skill->children.empty()) stack_.push_back({&skill->children, text});
        }
    }

    // Each "- " line opens the next item; the indented lines after it are its children.
    void visit_items(const kwo_core::List& list, const Lines& lines, std::size_t first, std::size_t last) {
        std::size_t item = 0;
        std::vector<std::string_view> pieces;
        for (std::size_t i = first; i <= last; ++i) {
            bool opens = i == last || is_bullet_item_line(lines[i].text);
            if (opens && i > first) {
                if (item < list.items.size()) nest(list.items[item].children, pieces);
                ++item;
                pieces.clear();
            }
            if (!opens) pieces.push_back(continuation_content(lines[i].text));
        }
    }

    std::string_view source_;
    SourceSpans& out_;
    std::vector<Work> stack_;
};

}  // namespace

SourceSpans source_spans(const kwo_core::Document& doc, std::string_view source) {
    SourceSpans spans;
    SpanMapper(source, spans).run(doc.blocks);
    return spans;
}

}  // namespace kwo_parser
