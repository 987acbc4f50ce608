#pragma once
// The audit of one unit: folding, the matchers, the obfuscated variants of the
// text, encoded runs and hidden characters. Hits come back in source bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "options.hpp"
#include "rules.hpp"
#include "units.hpp"

namespace kwo_audit {

struct SourceHit {
    RuleId rule;
    Severity severity;
    std::size_t begin, end;  // bytes of the source
    std::string detail;
};

void audit_unit(std::string_view source, const Unit& unit, const AuditOptions& options,
                std::vector<SourceHit>& out);

}  // namespace kwo_audit
