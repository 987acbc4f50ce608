/*
 * Places a parsed document's blocks, and words inside directive lines, back onto the text they
 * came from. directive_word and attribute_value read a single first line: one cuts out the @word,
 * the other a bracketed value that stands alone among its separators. For imported documents,
 * block_words picks each block's first verbatim words. BlockLocator then searches for them forward
 * through the text in document order, sharing one cursor and one read budget. Blocks wait in a
 * pending list until a later block's words are found, then all take that start; finish, called
 * last, turns starts into spans.
 */
#include "locate.hpp"

#include <string>
#include <vector>

#include "../kwo_core/cursor.hpp"
#include "../kwo_core/analysis_walk.hpp"
#include "../kwo_core/unicode.hpp"

namespace kwo_check {

using kwo_core::Span;

// Scans code points after the '@', not bytes, so a multi-byte letter in a name is never split. A
// line with no '@' gives back the whole head. Example: «@skill[id=a]» gives the span of «@skill».
Span directive_word(std::string_view text, Span head) {
    std::string_view line = text.substr(head.start, head.end - head.start);
    std::size_t start = line.find('@');
    if (start == std::string_view::npos) return head;
    std::size_t end = start + 1;
    while (end < line.size()) {
        std::size_t len = 0;
        char32_t cp = kwo_core::decode_utf8(line, end, len);
        if (cp == ':' || cp == '[' || kwo_core::is_white_space(cp)) break;
        end += len;
    }
    return {head.start + start, head.start + end};
}

// A match counts only when, skipping spaces and quotes, it has the list start, '=' or ',' before
// it and ',' or the bracket's end after it. Example: inside «id=a, refs='x, a'» with after «refs»,
// the search starts at «refs» and takes the second «a». For «name=abc», «a» is rejected because
// 'b' follows it. With no brackets, no closing bracket or an empty value, the head comes back; an
// `after` that is absent falls back to the whole inside.
Span attribute_value(std::string_view text, Span head, std::string_view value, std::string_view after) {
    std::string_view line = text.substr(head.start, head.end - head.start);
    const std::size_t open = line.find('[');
    const std::size_t close = open == std::string_view::npos ? open : line.find(']', open);
    if (value.empty() || close == std::string_view::npos) return head;
    const std::string_view inside = line.substr(open + 1, close - open - 1);
    std::size_t from = after.empty() ? 0 : inside.find(after);
    if (from == std::string_view::npos) from = 0;
    constexpr std::string_view kPadding = " '\"";
    for (std::size_t at = inside.find(value, from); at != std::string_view::npos; at = inside.find(value, at + 1)) {
        std::size_t before = at == 0 ? std::string_view::npos : inside.find_last_not_of(kPadding, at - 1);
        std::size_t next = inside.find_first_not_of(kPadding, at + value.size());
        bool alone = (before == std::string_view::npos || inside[before] == '=' || inside[before] == ',') &&
                     (next == std::string_view::npos || inside[next] == ',');
        if (alone) return {head.start + open + 1 + at, head.start + open + 1 + at + value.size()};
    }
    return head;
}

namespace {

using kwo_core::Block;
using kwo_core::Inlines;

// Words are cut where a source may write the text differently: markup, escapes and
// entities, line breaks (and the whitespace importers fold).
constexpr std::string_view kCutAt = "&<>\"'\\*_`[]|#\n\r\t";
constexpr std::size_t kEnoughBytes = 12;   // a needle this long seldom matches by chance
// Longest needle kept, in bytes; first_words may step back further so the cut does not end inside
// a UTF-8 character.
constexpr std::size_t kMostBytes = 48;
constexpr std::size_t kBudgetPerByte = 16;  // lookups may read the text this many times
// The floor gives short texts room: a 1,000-byte text gets 16 × 1,000 + 1,048,576 = 1,064,576
// bytes of reading.
constexpr std::uint64_t kBudgetFloor = 1 << 20;

// The first words of `text` that a source surely holds verbatim: up to a character of
// kCutAt, then up to the first space past kEnoughBytes, trimmed; at most kMostBytes,
// never cut inside a character.
std::string_view first_words(std::string_view text) {
    text = kwo_core::trim(text);
    std::size_t end = std::min(text.find_first_of(kCutAt), text.size());
    // Past 12 bytes the words stop at the next space. «Install the package with *care*» is cut at
    // '*' (byte 25), then at the space at byte 19, giving «Install the package». When no space
    // follows, find gives npos, which min ignores.
    if (end > kEnoughBytes) end = std::min(end, text.find(' ', kEnoughBytes));
    // Then the 48-byte cap; the loop steps back over continuation bytes (10xxxxxx) so the cut
    // lands before a character's lead byte.
    end = std::min(end, kMostBytes);
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return kwo_core::trim(text.substr(0, end));
}

// The first words of the first run of text or code long enough to place inlines by,
// else of the first one at all.
std::string_view inline_words(const Inlines& inlines) {
    std::string_view best;
    // The first non-empty run is kept until a run of four bytes or more replaces it, and the
    // callback then answers false. Nodes other than Text and InlineCode give empty words and keep
    // the walk going.
    kwo_core::walk_inlines(inlines, [&](const kwo_core::Inline& node) {
        std::string_view words;
        if (auto* t = std::get_if<kwo_core::Text>(&node)) words = first_words(t->text);
        else if (auto* c = std::get_if<kwo_core::InlineCode>(&node)) words = first_words(c->code);
        if (best.empty()) best = words;
        if (words.size() >= 4) best = words;
        return words.size() < 4;
    });
    return best;
}

std::string_view optional_words(const std::optional<Inlines>& inlines) {
    return inlines ? inline_words(*inlines) : std::string_view();
}

std::string_view row_words(const kwo_core::Row& row) {
    for (const kwo_core::Cell& cell : row)
        if (std::string_view words = inline_words(cell); !words.empty()) return words;
    return {};
}

std::string_view code_words(std::string_view code) {
    // Line by line, the first line whose first words are non-empty. A line opening with a kCutAt
    // character gives none, so «#include <x>\nint main» is found by «int main».
    for (std::size_t at = 0; at < code.size();) {
        std::size_t end = std::min(code.find('\n', at), code.size());
        if (std::string_view words = first_words(code.substr(at, end - at)); !words.empty()) return words;
        at = end + 1;
    }
    return {};
}

// The words a block is found by; empty for blocks that hold none of their own.
std::string_view block_words(const Block& block) {
    const auto& kind = block.kind;
    if (auto* s = std::get_if<kwo_core::Section>(&kind)) return inline_words(s->title);
    if (auto* p = std::get_if<kwo_core::Paragraph>(&kind)) return inline_words(p->content);
    if (auto* sk = std::get_if<kwo_core::SkillBlock>(&kind)) {
        std::string_view title = optional_words(sk->title);
        return title.empty() ? inline_words(sk->content) : title;
    }
    if (auto* sb = std::get_if<kwo_core::SemanticBlock>(&kind)) {
        std::string_view title = optional_words(sb->title);
        return title.empty() ? inline_words(sb->content) : title;
    }
    if (auto* c = std::get_if<kwo_core::Callout>(&kind)) return inline_words(c->content);
    // A list is found by its first item's text; an empty list has no words.
    if (auto* l = std::get_if<kwo_core::List>(&kind)) return l->items.empty() ? std::string_view() : inline_words(l->items.front().content);
    if (auto* t = std::get_if<kwo_core::Table>(&kind)) {
        std::string_view words = optional_words(t->caption);
        if (words.empty()) words = row_words(t->headers);
        for (std::size_t i = 0; words.empty() && i < t->rows.size(); ++i) words = row_words(t->rows[i]);
        return words;
    }
    // A captioned figure, audio or video is found by its caption alone, even when the caption
    // yields no words; src is read only when there is no caption.
    if (auto* f = std::get_if<kwo_core::Figure>(&kind)) return f->caption ? optional_words(f->caption) : first_words(f->src);
    if (auto* a = std::get_if<kwo_core::Audio>(&kind)) return a->caption ? optional_words(a->caption) : first_words(a->src);
    if (auto* v = std::get_if<kwo_core::Video>(&kind)) return v->caption ? optional_words(v->caption) : first_words(v->src);
    if (auto* code = std::get_if<kwo_core::CodeBlock>(&kind)) return code_words(code->code);
    return {};
}

// Builds SourceSpans in one forward pass: add once per block in document order, then finish once.
// A block with no words, or one added after the budget is spent, joins pending. It takes the start
// of the next block found or, at finish, the last start placed (0 if none was).
class BlockLocator {
public:
    // from is clamped to the text size so the first search never begins past the end.
    BlockLocator(std::string_view text, std::uint64_t from, bool own_lines)
        : text_(text), own_lines_(own_lines), cursor_(std::min<std::uint64_t>(from, text.size())),
          budget_(kBudgetPerByte * text.size() + kBudgetFloor) {}

    void add(const Block& block) {
        pending_.push_back(&block);
        const std::string_view words = block_words(block);
        if (words.empty() || budget_ == 0) return;
        const std::size_t at = text_.find(words, cursor_);
        // Bytes this search read: up to the match's end, or to the text's end on a miss. Example:
        // cursor 100, 10-byte words found at 140, so 50 bytes.
        const std::uint64_t read = (at == std::string_view::npos ? text_.size() : at + words.size()) - cursor_;
        // The budget saturates at zero; from then on every add only queues its block.
        budget_ = read >= budget_ ? 0 : budget_ - read;
        if (at == std::string_view::npos) return;
        // The current block and every block queued before it take this same start.
        place_pending(start_on_line(at));
        cursor_ = at + words.size();
        // Moves the cursor past the line feed after the words and charges the skipped bytes, so
        // the next block is never sought on the rest of this line.
        if (own_lines_) {
            const std::size_t feed = text_.find('\n', cursor_);
            budget_ -= std::min<std::uint64_t>(budget_, (feed == std::string_view::npos ? text_.size() : feed) - cursor_);
            cursor_ = feed == std::string_view::npos ? text_.size() : feed + 1;
        }
    }

    kwo_parser::SourceSpans finish() {
        // Blocks still pending take the last start placed.
        place_pending(last_start_);
        // Each block reaches up to the next one placed after it.
        std::uint64_t end = text_.size();
        // Walking backwards, each block ends at the nearest later start greater than its own; of
        // blocks sharing a start, all but the last get an empty span. Example: starts A=10, B=10,
        // C=30 in a 50-byte text give C [30,50], B [10,30], A [10,10].
        for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
            kwo_core::Span& span = spans_[*it];
            span.end = std::max(span.start, end);
            if (span.start < end) end = span.start;
        }
        return std::move(spans_);
    }

private:
    // The line's first non-blank character, unless an earlier block stands on it.
    // Lines are followed forward only, as the words are found: linear on one long line.
    std::uint64_t start_on_line(std::uint64_t at) {
        // Advances scanned_ up to at, noting where the last line feed leaves off. Since at never
        // decreases between calls, each byte is read once over the whole pass.
        for (; scanned_ < at; ++scanned_)
            if (text_[scanned_] == '\n') line_start_ = scanned_ + 1;
        // placed_ stops the initial last_start_ of 0 from counting as a block already on the first
        // line.
        if (placed_ && last_start_ >= line_start_) return at;
        // On a line of blanks running to the end, find_first_not_of gives npos and min falls back
        // to at. Example: «  - Buy milk» with words at byte 4 starts at the '-' at byte 2.
        return std::min<std::uint64_t>(text_.find_first_not_of(" \t", line_start_), at);
    }

    void place_pending(std::uint64_t start) {
        for (const Block* block : pending_) {
            spans_[block] = {start, start};
            order_.push_back(block);
        }
        if (!pending_.empty()) placed_ = true;
        pending_.clear();
        last_start_ = start;
    }

    std::string_view text_;
    bool own_lines_;
    // Where the next search begins; it only moves forward.
    std::uint64_t cursor_;
    std::uint64_t budget_;
    std::uint64_t last_start_ = 0;
    std::uint64_t scanned_ = 0, line_start_ = 0;  // the text is read for line feeds up to scanned_
    bool placed_ = false;
    std::vector<const Block*> pending_;
    // Blocks in the order their starts were set; finish relies on this being start order.
    std::vector<const Block*> order_;
    kwo_parser::SourceSpans spans_;
};

}  // namespace

// Adds a block only on entering a node that carries one, so each block is queued once, parents
// before their children. Nodes without a block, such as list items, are passed over.
kwo_parser::SourceSpans locate_blocks(std::string_view text, const kwo_core::Document& doc, std::uint64_t from,
                                      bool own_lines) {
    BlockLocator locator(text, from, own_lines);
    for (kwo_core::BlockCursor cursor(doc.blocks); cursor.next();)
        if (cursor.entering() && cursor.node().block) locator.add(*cursor.node().block);
    return locator.finish();
}

}  // namespace kwo_check
