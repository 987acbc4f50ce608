#include "prefixed_text.hpp"

#include <algorithm>

#include "../kwo_core/unicode.hpp"

namespace kwo_markdown {

PrefixedText::PrefixedText(std::string& out) : out_(out) {
    levels_.emplace_back();
    levels_[0].prefix_built = true;
    open_.push_back(0);
}

void PrefixedText::note_tail(Tail& tail, std::string_view text) {
    if (text.empty()) return;
    tail.before_last = text.size() >= 2 ? text[text.size() - 2] : tail.last;
    tail.last = text.back();
    tail.written += text.size();
}

bool PrefixedText::ends_with_line_feed() const {
    const Tail& tail = levels_[open_.back()].tail;
    return tail.written > 0 && tail.last == '\n';
}

bool PrefixedText::ends_with_blank_line() const {
    const Tail& tail = levels_[open_.back()].tail;
    return tail.written > 1 && tail.last == '\n' && tail.before_last == '\n';
}

void PrefixedText::write(std::string_view text) {
    if (text.empty()) return;
    std::size_t level = open_.back();
    note_tail(levels_[level].tail, text);
    std::size_t solid = kwo_core::trim_end(text).size();
    if (solid > 0) {
        release_held();
        emit(level, text.substr(0, solid));
        ++solid_;
    }
    if (solid == text.size()) return;
    hold(level, text.substr(solid));
}

void PrefixedText::hold(std::size_t level, std::string_view space) {
    std::size_t begin = held_text_.size();
    held_text_.append(space);
    if (!held_.empty() && held_.back().level == level && held_.back().end == begin) {
        held_.back().end = held_text_.size();
    } else {
        held_.push_back({level, begin, held_text_.size()});
    }
}

void PrefixedText::write(std::size_t count, char c) {
    if (count == 0) return;
    if (count == 1) return write(std::string_view(&c, 1));
    write(std::string(count, c));
}

void PrefixedText::open(bool quote, std::size_t spaces) {
    Level level;
    level.parent = open_.back();
    level.indent = spaces;
    level.quote = quote;
    level.strips = levels_[level.parent].strips + 1;
    level.solid_at_open = solid_;
    open_.push_back(levels_.size());
    levels_.push_back(std::move(level));
}

void PrefixedText::open_quote() { open(true, 0); }
void PrefixedText::open_indent(std::size_t spaces) { open(false, spaces); }

void PrefixedText::close() {
    std::size_t id = open_.back();
    open_.pop_back();
    Level& level = levels_[id];
    bool wrote_lines;
    if (level.quote) {
        // Its trailing white space goes; what remains ends with its last line.
        while (!held_.empty() && held_.back().level >= id) {
            held_text_.resize(held_.back().begin);
            held_.pop_back();
        }
        wrote_lines = solid_ > level.solid_at_open;
        // The line feed after its last line is white space of the parent's text.
        if (wrote_lines) hold(level.parent, "\n");
    } else {
        wrote_lines = level.tail.written > 0;
    }
    // The parent's text now ends with a line that is not empty, and its line feed.
    if (wrote_lines) note_tail(levels_[level.parent].tail, " \n");
}

void PrefixedText::finish() {
    if (levels_[0].tail.written == 0) return;
    held_.clear();
    held_text_.clear();
    out_.push_back('\n');
}

void PrefixedText::release_held() {
    for (const Held& h : held_) {
        emit(h.level, std::string_view(held_text_).substr(h.begin, h.end - h.begin));
    }
    held_.clear();
    held_text_.clear();
}

// Writes `text` as lines of `level`; carriage returns wait at the end of a line until
// its line feed or more text shows whether they stay.
void PrefixedText::emit(std::size_t level, std::string_view text) {
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view segment = text.substr(0, nl);
        std::size_t body = segment.find_last_not_of('\r');
        body = body == std::string_view::npos ? 0 : body + 1;
        if (body > 0) {
            start_line(level);
            out_.append(carriage_returns_, '\r');
            carriage_returns_ = 0;
            out_.append(segment.substr(0, body));
        }
        carriage_returns_ += segment.size() - body;
        if (nl == std::string_view::npos) return;
        end_line(level);
        text.remove_prefix(nl + 1);
    }
}

void PrefixedText::start_line(std::size_t level) {
    if (line_started_) return;
    out_.append(prefix(level));
    line_started_ = true;
}

// Every open level takes one carriage return off the end of the line. A line left empty
// by the innermost level's take gets that level's empty-line prefix: ">" for a quote.
void PrefixedText::end_line(std::size_t level) {
    const Level& l = levels_[level];
    std::size_t strips = l.strips;
    if (!line_started_) {
        std::size_t after_first = carriage_returns_ - (strips > 0 && carriage_returns_ > 0 ? 1 : 0);
        const std::string& p = prefix(level);
        if (after_first == 0 && l.quote) {
            out_.append(p, 0, p.size() - 1);
        } else {
            out_.append(p);
        }
    }
    out_.append(carriage_returns_ - std::min(strips, carriage_returns_), '\r');
    carriage_returns_ = 0;
    out_.push_back('\n');
    line_started_ = false;
}

// Built on first use from the nearest level whose prefix is built: only levels that
// write lines pay for theirs, and each line written is at least that long.
const std::string& PrefixedText::prefix(std::size_t id) {
    Level& level = levels_[id];
    if (level.prefix_built) return level.prefix;
    std::vector<std::size_t> chain;
    std::size_t base = id;
    while (!levels_[base].prefix_built) {
        chain.push_back(base);
        base = levels_[base].parent;
    }
    std::string built = levels_[base].prefix;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Level& l = levels_[*it];
        if (l.quote) built.append("> ");
        else built.append(l.indent, ' ');
    }
    level.prefix = std::move(built);
    level.prefix_built = true;
    return level.prefix;
}

}  // namespace kwo_markdown
