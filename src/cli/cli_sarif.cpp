/*
 * Builds a SARIF 2.1.0 log from the findings of a lint, audit, check or scan run. sarif_log opens
 * one run whose driver lists the rule table that rules_of picks for the analysis kind. It then
 * writes one result per finding, file by file in the given order. Each result names its rule and,
 * when the id is found in that same table, its position in it, so the driver's rules array and
 * every ruleIndex come from one list. The audit and check tables are built once from the
 * libraries' tables; the lint and scan tables are fixed here.
 */
#include "cli_sarif.hpp"

#include <span>
#include <vector>

#include "kwo_audit/rules.hpp"
#include "kwo_check/rules.hpp"
#include "kwo_core/json_out.hpp"

namespace kwo_cli {

namespace {

// One row of a driver's rules array; write_rule writes the properties object, security_severity
// included, only when category is not empty.
struct RuleInfo {
    std::string_view id;
    std::string_view description;
    std::string_view level;              // the default level
    std::string_view security_severity;  // highest severity score of the rule, for scan rules
    std::string_view category;           // the OWASP AST10 category, for scan rules
};

// Lint rules carry no category, so none of them gets security properties.
const RuleInfo kLintRules[] = {
    {"ClaimsWithoutEvidence", "A claim has no @evidence block anywhere in the document.", "warning", "", ""},
    {"BrokenReferences", "An @ref points to no block id.", "error", "", ""},
    {"BrokenEvidenceLinks", "A refs attribute points to no block id.", "error", "", ""},
    {"OrphanedMedia", "A figure, audio or video block has an empty src.", "warning", "", ""},
    {"DuplicateIds", "A block id is used more than once.", "error", "", ""},
    {"EmptySections", "A nested section has no child blocks.", "warning", "", ""},
    {"MissingMetadata", "The document has no title metadata.", "warning", "", ""},
    {"EmptyFootnotes", "A footnote has no content.", "warning", "", ""},
    {"MalformedTables", "A table has no header cells or no data rows.", "warning", "", ""},
    {"UndefinedTerms", "A claim emphasises a term that no @definition defines.", "warning", "", ""},
};

// Every scan rule has a category, so each one gets security-severity and tags; the order here is
// the order of the ruleIndex values.
const RuleInfo kScanRules[] = {
    {"hidden-unicode", "Invisible or bidirectional Unicode characters that may hide instructions.",
     "error", "9.0", "AST10:SkillInjection"},
    {"prompt-injection", "Phrases that try to override the agent's instructions.", "error", "9.0",
     "AST10:SkillInjection"},
    {"dangerous-tool", "Code execution, destructive commands and unsafe APIs.", "error", "9.0",
     "AST10:ToolMisuse"},
    {"external-fetch", "Content fetched from external URLs.", "warning", "5.0",
     "AST10:SupplyChain"},
    {"privilege-escalation", "Privilege escalation and secret handling.", "error", "7.5",
     "AST10:PrivilegeAbuse"},
    {"data-exfiltration", "Sending data to external services.", "error", "7.5",
     "AST10:DataLeakage"},
};

// Maps a finding severity to the score written as security-severity: Critical gives 9.5, High 8.0,
// Medium 5.5, and any other value 3.0.
std::string_view security_severity(kwo_core::Severity s) {
    switch (s) {
        case kwo_core::Severity::Critical: return "9.5";
        case kwo_core::Severity::High: return "8.0";
        case kwo_core::Severity::Medium: return "5.5";
        default: return "3.0";
    }
}

// Relies on the order of Severity: High and anything ranked above it give "error", Medium gives
// "warning", and the rest give "note".
std::string_view default_level(kwo_core::Severity s) {
    return s >= kwo_core::Severity::High ? "error" : s == kwo_core::Severity::Medium ? "warning" : "note";
}

// The audit's rule table as SARIF rules, built once.
const std::vector<RuleInfo>& audit_rules() {
    // A function-local static, so the table is built on the first call only and the span that
    // rules_of hands out stays valid.
    static const std::vector<RuleInfo> rules = [] {
        std::vector<RuleInfo> out;
        for (const kwo_audit::RuleInfo& r : kwo_audit::audit_rules())
            out.push_back({r.name, r.message, default_level(r.severity), security_severity(r.severity),
                           kwo_audit::category_name(r.category)});
        return out;
    }();
    return rules;
}

std::string_view level_name(kwo_check::Severity severity) {
    return severity == kwo_check::Severity::Error ? "error"
           : severity == kwo_check::Severity::Warning ? "warning" : "note";
}

// The rules of check, from the library's table.
std::span<const RuleInfo> check_rules() {
    // Built once, as in audit_rules; check rules get no category, so they get no security
    // properties.
    static const std::vector<RuleInfo> rules = [] {
        std::vector<RuleInfo> out;
        for (const kwo_check::RuleInfo& rule : kwo_check::all_rules())
            out.push_back({rule.id, rule.summary, level_name(rule.severity), "", ""});
        return out;
    }();
    return rules;
}

// Any kind other than Lint, Audit or Check falls through to the scan rules.
std::span<const RuleInfo> rules_of(Analysis kind) {
    if (kind == Analysis::Lint) return kLintRules;
    if (kind == Analysis::Audit) return audit_rules();
    if (kind == Analysis::Check) return check_rules();
    return kScanRules;
}

void write_text(kwo_core::JsonOut& json, std::string_view key, std::string_view text) {
    json.key(key);
    json.begin_object();
    json.key("text");
    json.string(text);
    json.end_object();
}

// The id is written both as the id and as the name.
void write_rule(kwo_core::JsonOut& json, const RuleInfo& rule) {
    json.begin_object();
    json.key("id");
    json.string(rule.id);
    json.key("name");
    json.string(rule.id);
    write_text(json, "shortDescription", rule.description);
    json.key("defaultConfiguration");
    json.begin_object();
    json.key("level");
    json.string(rule.level);
    json.end_object();
    // Only rules with a category get properties; a rule with an empty category is written without
    // its security-severity as well.
    if (!rule.category.empty()) {
        json.key("properties");
        json.begin_object();
        json.key("security-severity");
        json.string(rule.security_severity);
        json.key("tags");
        json.begin_array();
        json.string("security");
        json.string(rule.category);
        json.end_array();
        json.end_object();
    }
    json.end_object();
}

void write_driver(kwo_core::JsonOut& json, Analysis kind, std::string_view version) {
    json.key("tool");
    json.begin_object();
    json.key("driver");
    json.begin_object();
    json.key("name");
    json.string("kwo");
    json.key("version");
    json.string(version);
    json.key("rules");
    json.begin_array();
    // Rules go out in table order, which rule_index depends on when it reports positions.
    for (const RuleInfo& rule : rules_of(kind)) write_rule(json, rule);
    json.end_array();
    json.end_object();
    json.end_object();
}

// A linear search of the same table that write_driver wrote; an id missing from it gives nothing,
// and that result is then written without a ruleIndex.
std::optional<std::uint64_t> rule_index(Analysis kind, std::string_view id) {
    auto rules = rules_of(kind);
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (rules[i].id == id) return i;
    return std::nullopt;
}

void write_location(kwo_core::JsonOut& json, std::string_view path, const Finding& f) {
    json.key("locations");
    json.begin_array();
    json.begin_object();
    json.key("physicalLocation");
    json.begin_object();
    json.key("artifactLocation");
    json.begin_object();
    json.key("uri");
    json.string(artifact_uri(path));
    if (!path.starts_with('/')) {
        json.key("uriBaseId");
        json.string("%SRCROOT%");
    }
    json.end_object();
    json.key("region");
    json.begin_object();
    json.key("startLine");
    json.number(static_cast<std::uint64_t>(f.line));
    // A column of zero means the finding has only a line, so the region holds startLine alone;
    // otherwise the full start and end positions are written.
    if (f.column) {
        json.key("startColumn");
        json.number(static_cast<std::uint64_t>(f.column));
        json.key("endLine");
        json.number(static_cast<std::uint64_t>(f.end_line));
        json.key("endColumn");
        json.number(static_cast<std::uint64_t>(f.end_column));
    }
    json.end_object();
    json.end_object();
    json.end_object();
    json.end_array();
}

void write_result(kwo_core::JsonOut& json, Analysis kind, std::string_view path,
                  const Finding& f) {
    json.begin_object();
    json.key("ruleId");
    json.string(f.rule);
    // A finding whose rule is not in the table still gets its ruleId, just no ruleIndex.
    if (auto index = rule_index(kind, f.rule)) {
        json.key("ruleIndex");
        json.number(*index);
    }
    json.key("level");
    json.string(sarif_level(f.severity));
    write_text(json, "message", f.message);
    write_location(json, path, f);
    // A suppressed finding is still reported, with one suppression entry that gives its kind and
    // justification.
    if (f.suppression_kind) {
        json.key("suppressions");
        json.begin_array();
        json.begin_object();
        json.key("kind");
        json.string(*f.suppression_kind);
        json.key("justification");
        json.string(f.suppression_reason);
        json.end_object();
        json.end_array();
    }
    json.key("properties");
    json.begin_object();
    json.key("severity");
    json.string(severity_name(f.severity));
    if (f.block_id) {
        json.key("blockId");
        json.string(*f.block_id);
    }
    json.end_object();
    json.end_object();
}

// The characters kept as they are: letters, digits, "-", ".", "_", "~" and "/", so path separators
// survive the encoding.
bool is_unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

// Each byte is handled on its own, so a multi-byte UTF-8 character is encoded byte by byte:
// "docs/a b.kwo" gives "docs/a%20b.kwo", and é (bytes C3 A9) gives %C3%A9.
std::string artifact_uri(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = path.starts_with('/') ? "file://" : "";
    for (unsigned char c : path) {
        if (is_unreserved(c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            // The high nibble, then the low nibble, in upper-case hex: the space byte 0x20 gives
            // '2' then '0'.
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::string sarif_log(Analysis kind, const std::vector<ReportedFile>& files,
                      std::string_view tool_version) {
    std::string out;
    kwo_core::JsonOut json(out);
    json.begin_object();
    json.key("$schema");
    json.string("https://json.schemastore.org/sarif-2.1.0.json");
    json.key("version");
    json.string("2.1.0");
    json.key("runs");
    json.begin_array();
    json.begin_object();
    write_driver(json, kind, tool_version);
    // Only audit results declare that columns are counted in Unicode code points.
    if (kind == Analysis::Audit) {
        json.key("columnKind");
        json.string("unicodeCodePoints");
    }
    json.key("results");
    json.begin_array();
    // Results follow the files in the order given, then each report's findings in their order;
    // every report pointer must refer to a live FileReport.
    for (const ReportedFile& file : files)
        for (const Finding& f : file.report->findings) write_result(json, kind, file.path, f);
    json.end_array();
    json.end_object();
    json.end_array();
    json.end_object();
    return out;
}

}  // namespace kwo_cli
