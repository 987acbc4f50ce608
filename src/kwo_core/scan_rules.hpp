#pragma once
// The six rule families of the security scan, as tables matched in one pass per text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan.hpp"
#include "scan_patterns.hpp"

namespace kwo_core {

class ScanRules {
public:
    ScanRules();

    // Appends the findings for one block's text, family by family in table order.
    void apply(std::string_view text, std::optional<std::string_view> block_id,
               std::vector<SecurityFinding>& out);

private:
    struct TextHits {
        PatternSet::Hits as_is;
        PatternSet::Hits lowered;  // in the full Unicode lower-case form
    };
    TextHits find_patterns(std::string_view text, bool ascii);

    const PatternSet& patterns_;  // the process-wide automaton
    std::string lowered_;  // reused for every text that is not ASCII
};

}  // namespace kwo_core
