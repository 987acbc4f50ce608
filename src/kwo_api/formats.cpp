/*
 * Holds the fixed tables of output and import formats and the lookups over them. Each Format pairs
 * a name with a whole-document renderer and a file extension; only html and json also carry a
 * source compiler and a stream. Lookups are exact, case-sensitive linear scans that return
 * pointers into these static tables, so the pointers stay valid for the program's whole run.
 */
#include "formats.hpp"

#include "api.hpp"
#include "streamed.hpp"
#include "kwo_core/json_writer.hpp"
#include "kwo_html/emitter.hpp"
#include "kwo_html/themed_page.hpp"
#include "kwo_lml/emitter.hpp"
#include "kwo_markdown/commonmark.hpp"
#include "kwo_markdown/emitter.hpp"
#include "kwo_skill/export.hpp"
#include "kwo_writer/writer.hpp"

namespace kwo_api {

namespace {

const Format kFormats[] = {
    {"html", &kwo_html::render_html, ".html", &compile_html, &kCompileHtml},
    {"html-standalone", &kwo_html::render_html_standalone, ".html"},
    {"markdown", &kwo_markdown::render_markdown, ".md"},
    {"md", &kwo_markdown::render_markdown, ".md"},
    {"lml", &kwo_lml::render_lml, ".lml"},
    {"lml-compact", &kwo_lml::render_lml_skill_compact, ".lml"},
    {"lml-conservative", &kwo_lml::render_lml_conservative, ".lml"},
    {"lml-moderate", &kwo_lml::render_lml_moderate, ".lml"},
    {"lml-aggressive", &kwo_lml::render_lml_aggressive, ".lml"},
    {"json", &kwo_core::write_document_json, ".json", &parse, &kParseJson},
    {"skill-md", &kwo_skill::render_skill_md, ".md"},
    {"commonmark", &kwo_markdown::render_commonmark, ".md"},
    {"kwo", &kwo_writer::render_kwo, ".kwo"},
};

const ImportFormat kImportFormats[] = {
    {"markdown", ImportKind::Markdown},
    {"html", ImportKind::Html},
    {"skill-md", ImportKind::SkillMd},
};
// import_format_of_file indexes kImportFormats by ImportKind value, so the entries must stay in
// enum order; the assert checks only that the count matches.
static_assert(std::size(kImportFormats) == static_cast<std::size_t>(ImportKind::SkillMd) + 1);

}  // namespace

std::span<const Format> all_formats() { return kFormats; }

const Format* find_format(std::string_view name) {
    for (const Format& f : kFormats)
        if (f.name == name) return &f;
    return nullptr;
}

std::span<const ImportFormat> all_import_formats() { return kImportFormats; }

const ImportFormat* find_import_format(std::string_view name) {
    for (const ImportFormat& f : kImportFormats)
        if (f.name == name) return &f;
    return nullptr;
}

const ImportFormat* import_format_of_file(std::string_view name) {
    const auto kind = [](ImportKind k) { return &kImportFormats[static_cast<std::size_t>(k)]; };
    // The exact name SKILL.md is tested before the .md suffix, which would otherwise import it as
    // plain Markdown. Matching is case-sensitive: "skill.md" is Markdown and "README.MD" matches
    // nothing.
    if (name == "SKILL.md") return kind(ImportKind::SkillMd);
    if (name.ends_with(".md") || name.ends_with(".markdown")) return kind(ImportKind::Markdown);
    if (name.ends_with(".html") || name.ends_with(".htm")) return kind(ImportKind::Html);
    return nullptr;
}

}  // namespace kwo_api
