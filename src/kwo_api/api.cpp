/*
 * Implements the library's operations as thin compositions: source text is parsed or JSON IR
 * decoded, a lambda runs on the resulting Document, and the answer comes back as a Result whose
 * Error kind and message the callers pass on. The string-named variants of parse, compile, render,
 * import, extract and infer delegate to the *_output functions and flatten their Output into one
 * string. The Format variants render directly. Skill operations act on the first top-level @skill
 * block through with_skill. Each source-text overload parses with with_document and then calls its
 * Document overload, so parse errors come before skill or key errors.
 */
#include "api.hpp"

#include "kwo_core/error.hpp"
#include "kwo_core/infer.hpp"
#include "kwo_core/json_reader.hpp"
#include "kwo_core/json_writer.hpp"
#include "kwo_core/lint.hpp"
#include "kwo_core/scan.hpp"
#include "kwo_html/extractor.hpp"
#include "kwo_html/importer.hpp"
#include "kwo_markdown/importer.hpp"
#include "kwo_parser/migrate.hpp"
#include "kwo_parser/parse.hpp"
#include "kwo_skill/export.hpp"
#include "kwo_skill/hash.hpp"
#include "kwo_skill/import.hpp"
#include "kwo_skill/sign.hpp"
#include "kwo_writer/writer.hpp"
#include "output.hpp"
#include "steps.hpp"

namespace kwo_api {

namespace {

using kwo_core::Block;
using kwo_core::Document;

// Hands the first top-level @skill block of the document to `then`.
template <class F>
auto with_skill(const Document& doc, F then) -> decltype(then(std::declval<const Block&>())) {
    using R = decltype(then(std::declval<const Block&>()));
    // R is whatever `then` returns, so a find_skill error is rewrapped into that same Result type.
    // `then` runs only on success and gets a reference into doc.blocks, so doc must outlive the
    // call.
    auto skill = find_skill(doc);
    if (!skill.is_ok()) return R::err(std::move(skill.error()));
    return then(*skill.value());
}

Result<std::string> ok(std::string text) { return Result<std::string>::ok(std::move(text)); }

// Errors pass through unchanged; a successful Output, whether a ready string or a JsonText,
// becomes one std::string via into_string.
Result<std::string> as_string(Result<Output> out) {
    if (!out.is_ok()) return Result<std::string>::err(std::move(out.error()));
    return ok(into_string(std::move(out.value())));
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

// Walks doc.blocks in order and stops at the first SkillBlock whose skill_type is Skill; other
// skill types are passed over, and only top-level blocks are looked at. The pointer returned
// points into doc.blocks.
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

Result<std::string> parse(std::string_view source) { return as_string(parse_output(source)); }

Result<std::string> compile(std::string_view source, std::string_view format) {
    return as_string(compile_output(source, format));
}

Result<std::string> compile(std::string_view source, const Format& format) {
    // The Format overload always parses the whole document and calls render, never the format's
    // compile shortcut that compile_output can take.
    return with_document(source, [&](Document& doc) { return ok(format.render(doc)); });
}

Result<std::string> render(std::string_view json, std::string_view format) {
    return as_string(render_output(json, format));
}

Result<std::string> render(std::string_view json, const Format& format) {
    auto doc = read_json_ir(json);
    // A JSON IR failure comes back as read_json_ir built it, with kind InvalidJson.
    if (!doc.is_ok()) return Result<std::string>::err(std::move(doc.error()));
    return ok(format.render(doc.value()));
}

std::string extract(std::string_view html) { return into_string(extract_output(html)); }

std::string extract(std::string_view html, const Format& format) {
    return format.render(kwo_html::extract_main_content(html));
}

std::string import_as(ImportKind kind, std::string_view source, bool strip_chrome) {
    return into_string(import_output(kind, source, strip_chrome));
}

Document import_document(ImportKind kind, std::string_view source, bool strip_chrome) {
    switch (kind) {
        case ImportKind::SkillMd: {
            // A SKILL.md import yields a single block, so it is wrapped in an otherwise empty
            // Document to match the other kinds' return type.
            Document doc;
            doc.blocks.push_back(kwo_skill::import_skill_md(source).block);
            return doc;
        }
        case ImportKind::Html:
            return kwo_html::import_html(source, strip_chrome).document;
        case ImportKind::Markdown:
            // Markdown leaves the switch for the return below, which also serves any ImportKind
            // value the switch does not name.
            break;
    }
    return kwo_markdown::import_markdown(source);
}

Result<Document> read_named(std::string_view file_name, std::string_view text) {
    // The .json suffix is tested first; import_format_of_file then takes SKILL.md, .md, .markdown,
    // .html and .htm, with strip_chrome left false; anything else, such as "notes.txt", goes to
    // the KWO parser.
    if (file_name.ends_with(".json")) return read_json_ir(text);
    if (const ImportFormat* format = import_format_of_file(file_name))
        return Result<Document>::ok(import_document(format->kind, text));
    return parse_document(text);
}

Result<std::string> format_source(std::string_view source) {
    return with_document(source, [](Document& doc) { return ok(kwo_writer::render_kwo(doc)); });
}

Result<std::string> lint(std::string_view source) {
    return with_document(source, [](Document& doc) { return ok(kwo_core::lint_report_json(doc)); });
}

Result<std::string> scan(std::string_view source) {
    return with_document(source, [](Document& doc) { return ok(kwo_core::scan_report_json(doc)); });
}

Result<std::string> infer(std::string_view source, double min_confidence) {
    return as_string(infer_output(source, min_confidence));
}

std::string infer(Document doc, double min_confidence) {
    // doc is taken by value, so annotate_semantics edits this function's own copy and the caller's
    // document stays as it was.
    kwo_core::annotate_semantics(doc, kwo_core::InferConfig{min_confidence});
    return kwo_core::write_document_json(doc);
}

Result<std::string> hash_skill(const Document& doc) {
    return with_skill(doc, [](const Block& skill) { return ok(kwo_skill::compute_skill_hash(skill)); });
}

Result<std::string> hash_skill(std::string_view source) {
    // Parses first and then calls the Document overload, so a parse error is returned before
    // NoSkill can be.
    return with_document(source, [](Document& doc) { return hash_skill(doc); });
}

Result<std::string> export_skill_md(const Document& doc) {
    return with_skill(doc, [](const Block& skill) { return ok(kwo_skill::export_skill_md(skill)); });
}

Result<std::string> export_skill_md(std::string_view source) {
    return with_document(source, [](Document& doc) { return export_skill_md(doc); });
}

Result<std::string> sign_skill(const Document& doc, std::string_view private_key_b64) {
    return with_skill(doc, [&](const Block& skill) {
        auto signature = kwo_skill::sign_skill(skill, private_key_b64);
        // Any failure of the signer is reported as ErrorKind::Key with the signer's own message.
        if (!signature.is_ok())
            return fail<std::string>(ErrorKind::Key, std::move(signature.error()));
        return ok(std::move(signature.value()));
    });
}

Result<std::string> sign_skill(std::string_view source, std::string_view private_key_b64) {
    return with_document(source, [&](Document& doc) { return sign_skill(doc, private_key_b64); });
}

Result<bool> verify_skill(const Document& doc, std::string_view signature_b64,
                          std::string_view public_key_b64) {
    return with_skill(doc, [&](const Block& skill) {
        // A failure to decode the signature or key becomes a Key error; otherwise the verifier's
        // bool is returned as the ok value.
        auto verdict = kwo_skill::verify_skill(skill, signature_b64, public_key_b64);
        if (!verdict.is_ok()) return fail<bool>(ErrorKind::Key, std::move(verdict.error()));
        return Result<bool>::ok(verdict.value());
    });
}

Result<bool> verify_skill(std::string_view source, std::string_view signature_b64,
                          std::string_view public_key_b64) {
    return with_document(source,
                         [&](Document& doc) { return verify_skill(doc, signature_b64, public_key_b64); });
}

std::pair<std::string, std::string> generate_keypair() { return kwo_skill::generate_keypair(); }

void wipe_secret(std::string& text) { kwo_skill::wipe_secret(text); }

// Returns a plain string rather than a Result: migration has no error path at this level.
std::string migrate_syntax(std::string_view source) { return kwo_parser::migrate_v1_to_v2(source); }

}  // namespace kwo_api
