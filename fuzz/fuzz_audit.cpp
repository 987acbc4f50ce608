// The security audit in every input format: it never fails, every finding lies inside
// the input, and the report is well-formed JSON.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "kwo_audit/audit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = kwo_fuzz::as_text(data, size);
    if (text.empty()) return 0;
    // The first byte picks the format, so one corpus covers all of them.
    constexpr kwo_audit::InputFormat kFormats[] = {
        kwo_audit::InputFormat::Kwo, kwo_audit::InputFormat::SkillMd, kwo_audit::InputFormat::Markdown,
        kwo_audit::InputFormat::Html, kwo_audit::InputFormat::Json};
    const auto format = kFormats[static_cast<unsigned char>(text[0]) % 5];
    text.remove_prefix(1);
    const auto findings = kwo_audit::audit_source(text, format);
    for (const kwo_audit::AuditFinding& f : findings) {
        if (f.offset > f.end_offset || f.end_offset > text.size() || f.line < 1 || f.column < 1 ||
            f.end_line < f.line)
            std::abort();
    }
    std::string report = kwo_audit::audit_report_json(findings);
    if (report.empty() || report.front() != '[') std::abort();
    return 0;
}
