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

private:
    using State = std::uint32_t;

    void build_trie(const std::vector<std::string>& patterns);
    void link_failures();
    void encode_transitions();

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
