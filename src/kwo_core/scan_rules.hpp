#pragma once
// The six rule families of the security scan, as tables matched in one pass per text.
#include <optional>
#include <string_view>
#include <vector>

#include "scan.hpp"
#include "scan_patterns.hpp"

namespace kwo_core {

class ScanRules {
public:
    ScanRules();

    // Appends the findings for one block's text, family by family in table order.
    // `lowered` is the text's full Unicode lower-case form.
    void apply(std::string_view text, std::string_view lowered,
               std::optional<std::string_view> block_id,
               std::vector<SecurityFinding>& out) const;

private:
    PatternSet patterns_;
};

}  // namespace kwo_core
