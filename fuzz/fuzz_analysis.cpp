// Lint, security scan, inference, content hash and SKILL.md export of parsed documents.
#include <variant>

#include "fuzz_input.hpp"
#include "kwo_core/infer.hpp"
#include "kwo_core/lint.hpp"
#include "kwo_core/scan.hpp"
#include "kwo_parser/parse.hpp"
#include "kwo_skill/export.hpp"
#include "kwo_skill/hash.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = kwo_fuzz::as_text(data, size);
    auto result = kwo_parser::parse(text);
    // Rejected source ends the run; only parsed documents are analysed.
    if (!result.is_ok()) return 0;
    kwo_core::Document& doc = result.value();
    // Both reports are built and ignored; only crashes count here.
    kwo_core::lint_report_json(doc);
    kwo_core::scan_report_json(doc);
    for (const kwo_core::Block& block : doc.blocks) {
        auto* skill = std::get_if<kwo_core::SkillBlock>(&block.kind);
        // Non-skill blocks are skipped; the break below means at most the first Skill-type block
        // is hashed and exported.
        if (!skill || skill->skill_type != kwo_core::SkillBlockType::Skill) continue;
        kwo_skill::compute_skill_hash(block);
        kwo_skill::export_skill_md(block);
        break;
    }
    kwo_core::annotate_semantics(doc, kwo_core::InferConfig{0.5});
    // The round trip is required only for well-formed UTF-8 input, where the output contracts
    // hold.
    if (kwo_fuzz::is_utf8(text))
        kwo_fuzz::require_json_round_trip(kwo_core::write_document_json(doc));
    return 0;
}
