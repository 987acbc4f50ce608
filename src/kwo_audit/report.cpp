// The audit's JSON report and finding fingerprints.
#include "audit.hpp"
#include "kwo_core/json_out.hpp"

namespace kwo_audit {

namespace {

// Writes one finding as a JSON object. The "suppressed" object appears only when a suppression is
// attached, and any kind other than Inline is written as "baseline".
void write_finding(kwo_core::JsonOut& json, const AuditFinding& f) {
    json.begin_object();
    json.key("rule");
    json.string(f.rule->name);
    json.key("category");
    json.string(category_name(f.rule->category));
    json.key("severity");
    json.string(kwo_core::severity_name(f.severity));
    json.key("message");
    json.string(f.message);
    json.key("line");
    json.number(static_cast<std::uint64_t>(f.line));
    json.key("column");
    json.number(static_cast<std::uint64_t>(f.column));
    json.key("end_line");
    json.number(static_cast<std::uint64_t>(f.end_line));
    json.key("end_column");
    json.number(static_cast<std::uint64_t>(f.end_column));
    json.key("excerpt");
    json.string(f.excerpt);
    if (f.suppression) {
        json.key("suppressed");
        json.begin_object();
        json.key("kind");
        json.string(f.suppression->kind == Suppression::Kind::Inline ? "inline" : "baseline");
        json.key("reason");
        json.string(f.suppression->reason);
        json.end_object();
    }
    json.end_object();
}

}  // namespace

// A JSON array of the findings, in the order given.
std::string audit_report_json(const std::vector<AuditFinding>& findings) {
    std::string out;
    kwo_core::JsonOut json(out);
    json.begin_array();
    for (const AuditFinding& f : findings) write_finding(json, f);
    json.end_array();
    return out;
}

// Uses only the rule name and the excerpt, so the fingerprint stays the same when a finding moves
// to another line or column.
std::string finding_fingerprint(const AuditFinding& f) {
    // FNV-1a over the rule id and the excerpt: stable across runs and machines.
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&](std::string_view s) {
        for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
        // A 0xFF byte is mixed after each string, so ("ab", "c") and ("a", "bc") hash differently.
        h = (h ^ 0xFF) * 0x100000001b3ull;
    };
    mix(f.rule->name);
    mix(f.excerpt);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    // Writes the 64-bit hash as 16 lowercase hex digits, most significant first.
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 15];
    return out;
}

}  // namespace kwo_audit
