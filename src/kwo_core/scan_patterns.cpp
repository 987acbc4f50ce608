/*
 * Builds the search automaton in steps that must run in this order: bytes are grouped into
 * classes, the patterns form a trie over those classes, failure links fill in every missing
 * transition, and each transition is then rewritten as a flagged row offset. After that, find and
 * find_with_ascii_lowered walk one table entry per byte through step.
 */
#include "scan_patterns.hpp"

#include <stdexcept>

namespace kwo_core {

namespace {

// Marks a trie transition that does not exist yet; link_failures replaces every one of them, so
// none is left during a search.
constexpr std::uint32_t kNoState = UINT32_MAX;

}  // namespace

PatternSet::PatternSet(const std::vector<std::string>& patterns) {
    if (patterns.size() > kMaxPatterns) throw std::logic_error("too many scan patterns");
    for (const std::string& pattern : patterns) {
        for (char c : pattern) {
            // Each distinct pattern byte gets the next class number, starting at 1. With the
            // patterns "ab" and "b", a is 1, b is 2 and class_count_ ends at 3.
            auto& cls = byte_class_[static_cast<unsigned char>(c)];
            if (cls == 0) cls = static_cast<std::uint8_t>(class_count_++);
        }
    }
    build_trie(patterns);
    link_failures();
    encode_transitions();
}

void PatternSet::build_trie(const std::vector<std::string>& patterns) {
    next_.assign(class_count_, kNoState);
    hits_.assign(1, Hits{});
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        State state = 0;
        for (char c : patterns[i]) {
            // The table grows by one row of class_count_ slots for each new state. In that example
            // "ab" makes states 1 and 2, and "b" makes state 3.
            std::size_t slot = state * class_count_ + byte_class_[static_cast<unsigned char>(c)];
            if (next_[slot] == kNoState) {
                next_[slot] = static_cast<State>(hits_.size());
                hits_.emplace_back();
                next_.resize(next_.size() + class_count_, kNoState);
            }
            state = next_[slot];
        }
        hits_[state].set(i);
    }
}

// Breadth first, every missing transition takes the one of the longest proper suffix
// that is also a trie path, and every state inherits the hits of that suffix.
void PatternSet::link_failures() {
    std::vector<State> failure(hits_.size(), 0);
    std::vector<State> queue;
    for (std::size_t c = 0; c < class_count_; ++c) {
        State child = next_[c];
        if (child == kNoState) {
            next_[c] = 0;
        } else {
            queue.push_back(child);
        }
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        State state = queue[head];
        // In breadth-first order, fail is shallower and was dequeued earlier, so its row is
        // complete and its hits already hold its own suffixes. For "ab", state 2 fails to state 3
        // and so also reports "b".
        State fail = failure[state];
        hits_[state] |= hits_[fail];
        for (std::size_t c = 0; c < class_count_; ++c) {
            State& slot = next_[state * class_count_ + c];
            State via_fail = next_[fail * class_count_ + c];
            if (slot == kNoState) {
                slot = via_fail;
            } else {
                failure[slot] = via_fail;
                queue.push_back(slot);
            }
        }
    }
}

void PatternSet::encode_transitions() {
    // Every row offset stays below next_.size(), so this check keeps bit 31 free for the flag.
    if (next_.size() >= kHasHits) throw std::logic_error("scan pattern table too large");
    for (State& target : next_) {
        State row = target * static_cast<State>(class_count_);
        target = hits_[target].any() ? row | kHasHits : row;
    }
}

PatternSet::Hits PatternSet::find(std::string_view text) const {
    Hits found;
    std::size_t row = 0;
    for (char c : text) row = step(row, static_cast<unsigned char>(c), found);
    return found;
}

PatternSet::HitPair PatternSet::find_with_ascii_lowered(std::string_view text) const {
    HitPair found;
    std::size_t row = 0;
    std::size_t lowered_row = 0;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        auto lowered = static_cast<unsigned char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
        row = step(row, byte, found.text);
        lowered_row = step(lowered_row, lowered, found.ascii_lowered);
    }
    return found;
}

}  // namespace kwo_core
