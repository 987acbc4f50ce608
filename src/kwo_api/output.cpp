/*
 * Builds the Output values behind the string-returning operations: either a finished string or a
 * JsonText that holds a Document and writes its JSON IR only when asked. JsonText measures the
 * JSON once and caches it in size_, so size(), chars() and the writers share one measurement.
 * parse_output, and formats that have a compile function, write straight from the source. The
 * other paths parse the source or read JSON IR into a Document and hand it to render_named.
 */
#include "output.hpp"


#include "api.hpp"
#include "kwo_core/infer.hpp"
#include "kwo_html/extractor.hpp"
#include "kwo_skill/import.hpp"
#include "steps.hpp"
#include "streamed.hpp"

namespace kwo_api {

namespace {

using kwo_core::Document;

Output json_of(Document doc) { return Output(std::in_place_type<JsonText>, std::move(doc)); }

Result<Output> ok(Output out) { return Result<Output>::ok(std::move(out)); }

// The JSON format goes out measured; every other format as its renderer's string.
Result<Output> render_named(Document doc, std::string_view name) {
    const Format* format = find_format(name);
    if (!format) return Result<Output>::err(unknown_format(name));
    // The json format is recognised by its renderer pointer, not its name, and the document is
    // kept as JsonText so a caller can measure it and write it into its own buffer.
    if (format->render == static_cast<Renderer>(&kwo_core::write_document_json))
        return ok(json_of(std::move(doc)));
    return ok(format->render(doc));
}

}  // namespace

const kwo_core::JsonSize& JsonText::measured() const {
    // size_ is mutable so these const accessors can cache the measurement; only the first call
    // pays for it.
    if (!size_) size_ = kwo_core::measure_document_json(doc_);
    return *size_;
}

bool JsonText::write_to(char* out) const { return kwo_core::write_document_json(doc_, out, size()); }

std::string JsonText::str() const {
    std::string out;
    StringTarget target(out);
    target.finish_string(kwo_core::write_document_json(doc_, target));
    return out;
}

std::string into_string(Output out) {
    if (auto* json = std::get_if<JsonText>(&out)) return json->str();
    return std::move(std::get<std::string>(out));
}

// Written block by block as the parser hands them over: no whole tree is built.
Result<Output> parse_output(std::string_view source) {
    std::string text;
    StringTarget target(text);
    auto written = parse_json_to(source, target);
    if (!written.is_ok()) return Result<Output>::err(std::move(written.error()));
    target.finish_string(written.value());
    return ok(std::move(text));
}

Result<Output> compile_output(std::string_view source, std::string_view format) {
    // A parse error comes before an unknown format's error; a format that writes from
    // the source parses as it writes.
    if (const Format* known = find_format(format); known && known->compile) {
        auto text = known->compile(source);
        if (!text.is_ok()) return Result<Output>::err(std::move(text.error()));
        return ok(std::move(text.value()));
    }
    return with_document(source, [&](Document& doc) { return render_named(std::move(doc), format); });
}

Result<Output> render_output(std::string_view json, std::string_view format) {
    auto doc = read_json_ir(json);
    if (!doc.is_ok()) return Result<Output>::err(std::move(doc.error()));
    return render_named(std::move(doc.value()), format);
}

Output import_output(ImportKind kind, std::string_view source, bool strip_chrome) {
    if (kind == ImportKind::SkillMd)
        return kwo_core::write_block_json(kwo_skill::import_skill_md(source).block);
    return json_of(import_document(kind, source, strip_chrome));
}

Output extract_output(std::string_view html) { return json_of(kwo_html::extract_main_content(html)); }

Result<Output> infer_output(std::string_view source, double min_confidence) {
    // min_confidence is captured by value, and the annotated document is moved into the JsonText.
    return with_document(source, [=](Document& doc) {
        kwo_core::annotate_semantics(doc, kwo_core::InferConfig{min_confidence});
        return ok(json_of(std::move(doc)));
    });
}

}  // namespace kwo_api
