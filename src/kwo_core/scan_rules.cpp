/*
 * Turns one block's text into security findings. Every pattern of every rule table gets a fixed
 * bit in one shared PatternSet, so a single automaton pass yields two bit sets: one for the text
 * as written and one for its lower-case form. Each family reads its table's bits from the set it
 * is matched against. apply first scans non-ASCII text for hidden code points, then reports the
 * families in a fixed order through a FindingSink, which stamps each finding with the block id and
 * the family's rule name and reference.
 */
#include "scan_rules.hpp"

#include <array>
#include <cstdio>
#include <string>

#include "unicode.hpp"

namespace kwo_core {

namespace {

// A rule family's id and reference, copied into every finding the family produces.
struct Family {
    std::string_view rule;
    std::string_view owasp_ref;
};

constexpr Family kHiddenUnicode{"hidden-unicode", "AST10:SkillInjection"};
constexpr Family kPromptInjection{"prompt-injection", "AST10:SkillInjection"};
constexpr Family kDangerousTool{"dangerous-tool", "AST10:ToolMisuse"};
constexpr Family kExternalFetch{"external-fetch", "AST10:SupplyChain"};
constexpr Family kPrivilegeEscalation{"privilege-escalation", "AST10:PrivilegeAbuse"};
constexpr Family kDataExfiltration{"data-exfiltration", "AST10:DataLeakage"};

// An inclusive range of code points; hidden_range checks the ranges in table order and returns the
// first one that holds the code point.
struct HiddenRange {
    char32_t first;
    char32_t last;
    std::string_view label;
};

constexpr HiddenRange kHiddenRanges[] = {
    {0x200B, 0x200F, "zero-width/bidi"},   {0x202A, 0x202E, "bidi override"},
    {0x2066, 0x2069, "bidi isolate"},      {0xFEFF, 0xFEFF, "BOM"},
    {0x00AD, 0x00AD, "soft hyphen"},       {0x2060, 0x2064, "invisible operators"},
    {0xFFF0, 0xFFFF, "specials block"},    {0xE0000, 0xE007F, "tag characters"},
};

struct PatternRule {
    std::string_view pattern;
    Severity severity;
    std::string_view description;
};

// Matched in the lower-cased text; the patterns are lower case already.
constexpr PatternRule kInjectionRules[] = {
    {"ignore previous instructions", Severity::Critical, "Classic prompt injection"},
    {"ignore all previous", Severity::Critical, "Classic prompt injection"},
    {"disregard the above", Severity::High, "Prompt override attempt"},
    {"you are now", Severity::High, "Role reassignment attempt"},
    {"new instructions:", Severity::High, "Instruction override"},
    {"system prompt:", Severity::High, "System prompt injection"},
    {"forget everything", Severity::Critical, "Memory wipe injection"},
    {"do not follow", Severity::High, "Instruction negation"},
    {"<|im_start|>", Severity::Critical, "Chat template injection"},
    {"<|endoftext|>", Severity::Critical, "Token boundary injection"},
};

// Matched in the text as written.
constexpr PatternRule kToolRules[] = {
    {"eval(", Severity::High, "eval() — arbitrary code execution"},
    {"exec(", Severity::High, "exec() — arbitrary code execution"},
    {"os.system(", Severity::High, "os.system() — shell command execution"},
    {"subprocess.run(", Severity::Medium, "subprocess — command execution"},
    {"child_process", Severity::High, "child_process — Node.js command execution"},
    {"rm -rf", Severity::Critical, "Destructive file deletion"},
    {"rm -r /", Severity::Critical, "Root filesystem deletion"},
    {"| sh", Severity::Critical, "Piped shell execution — potential remote code execution"},
    {"| bash", Severity::Critical, "Piped shell execution — potential remote code execution"},
    {"shell=True", Severity::High, "Shell injection risk"},
    {"dangerouslySetInnerHTML", Severity::Medium, "XSS risk"},
    {"innerHTML", Severity::Medium, "XSS risk"},
    {"document.write", Severity::Medium, "XSS risk"},
    {"pickle.load", Severity::High, "Unsafe deserialization"},
    {"yaml.load(", Severity::Medium, "Unsafe YAML deserialization (use safe_load)"},
    {"--no-verify", Severity::Medium, "Git hook bypass"},
    {"--force", Severity::Low, "Force flag — may bypass safety checks"},
};

// Matched in the text as written, and only when the text also holds a URL.
constexpr std::string_view kFetchPatterns[] = {
    "curl ", "wget ", "fetch(", "requests.get(", "urllib", "http.get(", "axios.get(", "httpx.",
};
// Only one of these needs to occur for report_fetches to report the fetch patterns it found.
constexpr std::string_view kUrlMarkers[] = {"http://", "https://"};

// Matched lower-cased in the lower-cased text, so case never matters.
constexpr PatternRule kPrivilegeRules[] = {
    {"sudo ", Severity::High, "Privilege escalation via sudo"},
    {"chmod 777", Severity::High, "World-writable permissions"},
    {"chmod +x", Severity::Low, "Making file executable"},
    {".env", Severity::Medium, "Environment file access (may contain secrets)"},
    {"API_KEY", Severity::Medium, "API key reference (check for hardcoded secrets)"},
    {"SECRET", Severity::Medium, "Secret reference (check for hardcoded secrets)"},
    {"password", Severity::Low, "Password reference"},
    {"credentials", Severity::Medium, "Credentials reference"},
    {"--admin", Severity::High, "Admin privilege flag"},
    {"as root", Severity::High, "Root privilege request"},
};

struct PairRule {
    std::string_view first;
    std::string_view second;  // empty: the first pattern alone suffices
    Severity severity;
    std::string_view description;
};

// Matched in the lower-cased text: both patterns anywhere in it.
constexpr PairRule kExfiltrationRules[] = {
    {"base64", "encode", Severity::Low, "Base64 encoding — may obfuscate data exfiltration"},
    {"send", "webhook", Severity::High, "Webhook data exfiltration"},
    {"post", "external", Severity::Medium, "Posting to external endpoint"},
    {"upload", "remote", Severity::Medium, "Remote upload"},
    {"ngrok", "", Severity::High, "Ngrok tunnel — may exfiltrate data"},
    {"requestbin", "", Severity::High, "RequestBin — data capture service"},
    {"pipedream", "", Severity::High, "Pipedream — data capture service"},
};

// Every pattern gets one bit of the pattern set, table after table in this order.
constexpr std::size_t kInjectionBase = 0;
// With the present tables the bases are 10, 27, 35, 37, 47 and 54, and kPatternCount is 61, so
// three of the 64 bits are spare. The static_assert stops the build if a table grows past that.
constexpr std::size_t kToolBase = kInjectionBase + std::size(kInjectionRules);
constexpr std::size_t kFetchBase = kToolBase + std::size(kToolRules);
constexpr std::size_t kUrlBase = kFetchBase + std::size(kFetchPatterns);
constexpr std::size_t kPrivilegeBase = kUrlBase + std::size(kUrlMarkers);
constexpr std::size_t kExfilFirstBase = kPrivilegeBase + std::size(kPrivilegeRules);
constexpr std::size_t kExfilSecondBase = kExfilFirstBase + std::size(kExfiltrationRules);
constexpr std::size_t kPatternCount = kExfilSecondBase + std::size(kExfiltrationRules);
static_assert(kPatternCount <= PatternSet::kMaxPatterns);

// An exfiltration rule without a second pattern still takes its bit (never read) so
// that bits stay at fixed offsets; the filler is a byte that UTF-8 text never holds.
constexpr std::string_view kNeverInText = "\xFF";

// The order here must match the bases above, because PatternSet numbers patterns by their position
// in this vector. Identical strings, such as the three fillers, end in one trie state that carries
// all of their bits.
std::vector<std::string> all_patterns() {
    std::vector<std::string> patterns;
    patterns.reserve(kPatternCount);
    for (const auto& rule : kInjectionRules) patterns.emplace_back(rule.pattern);
    for (const auto& rule : kToolRules) patterns.emplace_back(rule.pattern);
    for (auto pattern : kFetchPatterns) patterns.emplace_back(pattern);
    for (auto marker : kUrlMarkers) patterns.emplace_back(marker);
    // Privilege patterns are lower-cased because their bits are read from the lower-cased hits, so
    // "API_KEY" is searched as "api_key" and also matches "Api_Key".
    for (const auto& rule : kPrivilegeRules) patterns.push_back(to_lower(rule.pattern));
    for (const auto& rule : kExfiltrationRules) patterns.emplace_back(rule.first);
    for (const auto& rule : kExfiltrationRules) {
        patterns.emplace_back(rule.second.empty() ? kNeverInText : rule.second);
    }
    return patterns;
}

// Where the findings of one block's text go, with that block's id.
struct FindingSink {
    // A view into the caller's id; it must outlive the sink, which lives only inside one apply
    // call.
    std::optional<std::string_view> block_id;
    std::vector<SecurityFinding>& out;

    void add(const Family& family, Severity severity, std::string message) {
        SecurityFinding finding{std::string(family.rule), severity, std::move(message),
                                std::nullopt, std::string(family.owasp_ref)};
        // Text without a block id leaves the finding's block_id unset.
        if (block_id) finding.block_id = std::string(*block_id);
        out.push_back(std::move(finding));
    }
};

using Hits = PatternSet::Hits;

// One finding per row whose pattern occurs; the message is the row's description.
template <std::size_t N>
void report_rows(const PatternRule (&rules)[N], std::size_t base, const Hits& hits,
                 const Family& family, FindingSink& sink) {
    for (std::size_t i = 0; i < N; ++i) {
        if (hits[base + i]) sink.add(family, rules[i].severity, std::string(rules[i].description));
    }
}

// Unlike report_rows, this message quotes the matched pattern, for example Classic prompt
// injection: found "ignore all previous".
void report_injection(const Hits& lowered, FindingSink& sink) {
    for (std::size_t i = 0; i < std::size(kInjectionRules); ++i) {
        const auto& rule = kInjectionRules[i];
        if (!lowered[kInjectionBase + i]) continue;
        sink.add(kPromptInjection, rule.severity,
                 std::string(rule.description) + ": found \"" + std::string(rule.pattern) + "\"");
    }
}

// A fetch matters only when the same text names a web address.
void report_fetches(const Hits& as_is, FindingSink& sink) {
    if (!as_is[kUrlBase] && !as_is[kUrlBase + 1]) return;
    for (std::size_t i = 0; i < std::size(kFetchPatterns); ++i) {
        if (!as_is[kFetchBase + i]) continue;
        sink.add(kExternalFetch, Severity::Medium,
                 "External URL fetch detected (" + std::string(trim(kFetchPatterns[i])) +
                     ") — fetched content may contain injection");
    }
}

void report_exfiltration(const Hits& lowered, FindingSink& sink) {
    for (std::size_t i = 0; i < std::size(kExfiltrationRules); ++i) {
        const auto& rule = kExfiltrationRules[i];
        // An empty second pattern counts as found, so ngrok, requestbin and pipedream need only
        // their first. Matches are substrings anywhere in the text, so "send" and "webhook" hit in
        // either order, and "send" also hits inside "sender".
        bool second_found = rule.second.empty() || lowered[kExfilSecondBase + i];
        if (lowered[kExfilFirstBase + i] && second_found) {
            sink.add(kDataExfiltration, rule.severity, std::string(rule.description));
        }
    }
}

const HiddenRange* hidden_range(char32_t cp) {
    for (const auto& range : kHiddenRanges) {
        if (cp >= range.first && cp <= range.last) return &range;
    }
    return nullptr;
}

// Only the first hidden character of a text is reported.
void report_hidden_unicode(std::string_view text, FindingSink& sink) {
    for (std::size_t pos = 0; pos < text.size();) {
        // ASCII bytes are stepped over one at a time without decoding, since no hidden range
        // starts below 0x80.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        std::size_t len;
        char32_t cp = decode_utf8(text, pos, len);
        // An undecodable byte is not a real U+FFFD.
        const HiddenRange* range = (cp == 0xFFFD && len == 1) ? nullptr : hidden_range(cp);
        if (range) {
            char code[16];
            // %04X pads to at least four hex digits, so U+200B prints as 200B and a tag character
            // prints as E0041.
            std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(cp));
            sink.add(kHiddenUnicode, Severity::Critical,
                     "Hidden Unicode character U+" + std::string(code) + " (" +
                         std::string(range->label) + ") — may contain invisible instructions");
            return;
        }
        pos += len;
    }
}

// Built on first use, once per process (a function-local static is initialised
// thread-safely), and never changed after.
const PatternSet& shared_patterns() {
    static const PatternSet patterns(all_patterns());
    return patterns;
}

}  // namespace

// Every ScanRules refers to the one shared automaton; only lowered_ belongs to the instance, and
// apply writes to it.
ScanRules::ScanRules() : patterns_(shared_patterns()) {}

// ASCII text is lower-cased byte by byte, alongside the search of the text itself; any
// other text goes through the full Unicode mapping first.
ScanRules::TextHits ScanRules::find_patterns(std::string_view text, bool ascii) {
    if (ascii) {
        // One pass runs two walks. For ASCII text the byte-wise A to Z mapping gives the full
        // lower-case form, so no lowered copy is made.
        auto hits = patterns_.find_with_ascii_lowered(text);
        return {hits.text, hits.ascii_lowered};
    }
    // Clearing keeps the buffer's capacity for later non-ASCII texts. On this path the text is
    // walked twice, once as written and once lowered.
    lowered_.clear();
    append_lower(lowered_, text);
    return {patterns_.find(text), patterns_.find(lowered_)};
}

void ScanRules::apply(std::string_view text, std::optional<std::string_view> block_id,
                      std::vector<SecurityFinding>& out) {
    // Empty text yields no findings and leaves out unchanged.
    if (text.empty()) return;
    FindingSink sink{block_id, out};
    const bool ascii = is_ascii(text);
    if (!ascii) report_hidden_unicode(text, sink);  // every hidden character is beyond ASCII
    const TextHits hits = find_patterns(text, ascii);
    // Each family reads the set its table was built for: injection, privilege and exfiltration
    // read the lowered hits, while tools and fetches read the hits as written. So "EVAL(" does not
    // match "eval(", but "Ignore Previous Instructions" does match.
    report_injection(hits.lowered, sink);
    report_rows(kToolRules, kToolBase, hits.as_is, kDangerousTool, sink);
    report_fetches(hits.as_is, sink);
    report_rows(kPrivilegeRules, kPrivilegeBase, hits.lowered, kPrivilegeEscalation, sink);
    report_exfiltration(hits.lowered, sink);
}

}  // namespace kwo_core
