// The inline parser allocates a text's top-level list once, at a bound counted from its
// mark bytes: texts dense with marks, constructs that fail and escapes must never need
// more room than that (a list that grew would show a larger capacity).
#include <random>
#include <string>

#include "check.hpp"
#include "kwo_parser/inline.hpp"

using kwo_test::check;

namespace {

std::size_t bound(const std::string& text) {
    std::size_t n = 1;
    for (char c : text) n += c == '*' || c == '`' || c == '~' || c == '\\' ? 1 : c == '[' ? 2 : 0;
    return n;
}

void top_list_fits_its_bound() {
    static const char* kPieces[] = {"*", "**", "`", "~", "[", "]", "(", ")", "![", "@ref[", "\\", "a", " ", "bc"};
    std::mt19937 rng(17);
    bool all = true;
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        std::size_t pieces = 1 + rng() % 24;
        for (std::size_t i = 0; i < pieces; ++i) text += kPieces[rng() % std::size(kPieces)];
        kwo_parser::NestingBudget nesting;
        kwo_core::Inlines list = kwo_parser::parse_inlines(text, nesting);
        all = all && list.size() <= bound(text) && list.capacity() == bound(text);
    }
    check(all, "the top-level inline list fits the bound counted from its marks, allocated once");
}

}  // namespace

void run_inline_list_tests() { top_list_fits_its_bound(); }
