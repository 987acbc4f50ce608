#pragma once
// A fixed set of byte patterns searched for together: one pass over a text tells which
// of them occur in it (a multi-pattern automaton over byte classes).
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kwo_core {

class PatternSet {
public:
    static constexpr std::size_t kMaxPatterns = 64;
    using Hits = std::bitset<kMaxPatterns>;

    // Pattern i is reported as bit i of the hits. Patterns must be non-empty.
    explicit PatternSet(const std::vector<std::string>& patterns);

    // Which patterns occur somewhere in `text`; time linear in the text.
    Hits find(std::string_view text) const;

    struct HitPair {
        Hits text;
        Hits ascii_lowered;
    };
    // Which patterns occur in `text` and which in its ASCII lower-case form, in one pass
    // that runs the two searches side by side. For ASCII text the second is its full
    // lower-case form.
    HitPair find_with_ascii_lowered(std::string_view text) const;

private:
    using State = std::uint32_t;

    void build_trie(const std::vector<std::string>& patterns);
    void link_failures();
    void encode_transitions();
    // Follows one byte from `row`; records the patterns the new state ends.
    std::size_t step(std::size_t row, unsigned char byte, Hits& found) const {
        State target = next_[row + byte_class_[byte]];
        std::size_t next_row = target & ~kHasHits;
        if (target & kHasHits) found |= hits_[next_row / class_count_];
        return next_row;
    }

    // After encoding, a transition holds its target's row offset (state * class_count_),
    // so that the search needs no multiplication, with kHasHits set when the target
    // state ends a pattern.
    static constexpr State kHasHits = State{1} << 31;

    std::uint8_t byte_class_[256] = {};  // class 0: bytes that no pattern holds
    std::size_t class_count_ = 1;
    std::vector<State> next_;            // state * class_count_ + class -> state
    std::vector<Hits> hits_;             // patterns ending at a state, suffixes included
};

}  // namespace kwo_core
