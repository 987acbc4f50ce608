#include "api.hpp"

#include "kwo_core/error.hpp"
#include "kwo_core/infer.hpp"
#include "kwo_core/json_reader.hpp"
#include "kwo_core/json_writer.hpp"
#include "kwo_core/lint.hpp"
#include "kwo_core/scan.hpp"
#include "kwo_html/importer.hpp"
#include "kwo_markdown/importer.hpp"
#include "kwo_parser/migrate.hpp"
#include "kwo_parser/parse.hpp"
#include "kwo_skill/export.hpp"
#include "kwo_skill/hash.hpp"
#include "kwo_skill/import.hpp"
#include "kwo_skill/sign.hpp"
#include "steps.hpp"

namespace kwo_api {

namespace {

using kwo_core::Block;
using kwo_core::Document;

Result<std::string> ok(std::string text) { return Result<std::string>::ok(std::move(text)); }

Result<std::string> render_named(const Document& doc, std::string_view name) {
    const Format* format = find_format(name);
    if (!format) return Result<std::string>::err(unknown_format(name));
    return ok(format->render(doc));
}

}  // namespace

Error unknown_format(std::string_view name) {
    return Error{ErrorKind::UnknownFormat, "Unknown format: " + std::string(name)};
}

Result<Document> parse_document(std::string_view source) {
    auto result = kwo_parser::parse(source);
    if (result.is_ok()) return Result<Document>::ok(std::move(result.value()));
    return fail<Document>(ErrorKind::Parse,
                          "Parse error: " + kwo_core::error_list_text(result.error()));
}

Result<const Block*> find_skill(const Document& doc) {
    for (const Block& block : doc.blocks) {
        auto* skill = std::get_if<kwo_core::SkillBlock>(&block.kind);
        if (skill && skill->skill_type == kwo_core::SkillBlockType::Skill)
            return Result<const Block*>::ok(&block);
    }
    return fail<const Block*>(ErrorKind::NoSkill, "No @skill block found");
}

Result<Document> read_json_ir(std::string_view json) {
    auto decoded = kwo_core::read_document_json(json);
    if (decoded.is_ok()) return Result<Document>::ok(std::move(decoded.value()));
    return fail<Document>(ErrorKind::InvalidJson, "Invalid JSON IR: " + decoded.error());
}

Result<std::string> parse(std::string_view source) {
    return with_document(source,
                         [](Document& doc) { return ok(kwo_core::write_document_json(doc)); });
}

Result<std::string> compile(std::string_view source, std::string_view format) {
    return with_document(source, [&](Document& doc) { return render_named(doc, format); });
}

Result<std::string> compile(std::string_view source, const Format& format) {
    return with_document(source, [&](Document& doc) { return ok(format.render(doc)); });
}

Result<std::string> render(std::string_view json, std::string_view format) {
    auto doc = read_json_ir(json);
    if (!doc.is_ok()) return Result<std::string>::err(std::move(doc.error()));
    return render_named(doc.value(), format);
}

Result<std::string> render(std::string_view json, const Format& format) {
    auto doc = read_json_ir(json);
    if (!doc.is_ok()) return Result<std::string>::err(std::move(doc.error()));
    return ok(format.render(doc.value()));
}

std::string import_as(ImportKind kind, std::string_view source, bool strip_chrome) {
    switch (kind) {
        case ImportKind::SkillMd:
            return kwo_core::write_block_json(kwo_skill::import_skill_md(source).block);
        case ImportKind::Html:
            return kwo_core::write_document_json(
                kwo_html::import_html(source, strip_chrome).document);
        case ImportKind::Markdown:
            break;
    }
    return kwo_core::write_document_json(kwo_markdown::import_markdown(source));
}

Result<std::string> lint(std::string_view source) {
    return with_document(source, [](Document& doc) { return ok(kwo_core::lint_report_json(doc)); });
}

Result<std::string> scan(std::string_view source) {
    return with_document(source, [](Document& doc) { return ok(kwo_core::scan_report_json(doc)); });
}

Result<std::string> infer(std::string_view source, double min_confidence) {
    return with_document(source, [=](Document& doc) {
        kwo_core::annotate_semantics(doc, kwo_core::InferConfig{min_confidence});
        return ok(kwo_core::write_document_json(doc));
    });
}

Result<std::string> hash_skill(std::string_view source) {
    return with_skill(source,
                      [](const Block& skill) { return ok(kwo_skill::compute_skill_hash(skill)); });
}

Result<std::string> export_skill_md(std::string_view source) {
    return with_skill(source,
                      [](const Block& skill) { return ok(kwo_skill::export_skill_md(skill)); });
}

Result<std::string> sign_skill(std::string_view source, std::string_view private_key_b64) {
    return with_skill(source, [&](const Block& skill) {
        auto signature = kwo_skill::sign_skill(skill, private_key_b64);
        if (!signature.is_ok())
            return fail<std::string>(ErrorKind::Key, std::move(signature.error()));
        return ok(std::move(signature.value()));
    });
}

Result<bool> verify_skill(std::string_view source, std::string_view signature_b64,
                          std::string_view public_key_b64) {
    return with_skill(source, [&](const Block& skill) {
        auto verdict = kwo_skill::verify_skill(skill, signature_b64, public_key_b64);
        if (!verdict.is_ok()) return fail<bool>(ErrorKind::Key, std::move(verdict.error()));
        return Result<bool>::ok(verdict.value());
    });
}

std::pair<std::string, std::string> generate_keypair() { return kwo_skill::generate_keypair(); }

void wipe_secret(std::string& text) { kwo_skill::wipe_secret(text); }

std::string migrate_syntax(std::string_view source) { return kwo_parser::migrate_v1_to_v2(source); }

}  // namespace kwo_api
