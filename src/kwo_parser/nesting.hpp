#pragma once
// One depth budget shared by every recursive path of the parser: nested texts (quote
// bodies, list item children, section bodies), skill containers and nested inline
// content. They interleave (a quote inside a section inside a skill, a strong inside
// a link inside that quote's paragraph), so they draw on one counter.
namespace kwo_parser {

// Deep enough that documents nested 200 levels keep their full structure, shallow
// enough that a parse stays well inside a 512 KiB thread stack. Past it, nested
// content degrades to literal text.
inline constexpr int kMaxNestingDepth = 256;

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
