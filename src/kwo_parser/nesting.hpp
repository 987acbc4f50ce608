#pragma once
// One depth budget shared by every recursive path of the parser: nested texts (quote
// bodies, list item children, section bodies), skill containers and nested inline
// content. They interleave (a quote inside a section inside a skill, a strong inside
// a link inside that quote's paragraph), so they draw on one counter.
#include "../kwo_core/depth_limits.hpp"

namespace kwo_parser {

// Past the budget (see depth_limits.hpp), nested content degrades to literal text.
inline constexpr int kMaxNestingDepth = kwo_core::limits::kParserNesting;

class NestingBudget {
public:
    // Takes one level; false when the budget is spent (nothing is taken then).
    bool enter() {
        if (depth_ >= kMaxNestingDepth) return false;
        ++depth_;
        return true;
    }
    void leave() { --depth_; }

private:
    int depth_ = 0;
};

// Holds one level for the lifetime of a scope, when one was available.
class NestingLevel {
public:
    explicit NestingLevel(NestingBudget& budget) : budget_(budget), entered_(budget.enter()) {}
    ~NestingLevel() {
        if (entered_) budget_.leave();
    }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    explicit operator bool() const { return entered_; }

private:
    NestingBudget& budget_;
    bool entered_;
};

}  // namespace kwo_parser
