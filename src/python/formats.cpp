/*
 * Maps output format names to renderer functions through a fixed table scanned in order, where
 * "markdown" and "md" share one renderer. find_renderer hands back the address of a static entry,
 * valid for the program's life, or null for an unknown name.
 */
#include "formats.hpp"

#include "../kwo_core/json_writer.hpp"
#include "../kwo_html/emitter.hpp"
#include "../kwo_lml/emitter.hpp"
#include "../kwo_markdown/emitter.hpp"
#include "../kwo_writer/writer.hpp"

namespace vantrel_module {

namespace {

struct FormatEntry {
    std::string_view name;
    Renderer render;
};

const FormatEntry kFormats[] = {
    {"html", &kwo_html::render_html},
    {"markdown", &kwo_markdown::render_markdown},
    {"md", &kwo_markdown::render_markdown},
    {"lml", &kwo_lml::render_lml},
    {"lml-compact", &kwo_lml::render_lml_skill_compact},
    {"lml-conservative", &kwo_lml::render_lml_conservative},
    {"lml-moderate", &kwo_lml::render_lml_moderate},
    {"lml-aggressive", &kwo_lml::render_lml_aggressive},
    {"json", &kwo_core::write_document_json},
    {"kwo", &kwo_writer::render_kwo},
};

}  // namespace

// The comparison is exact, so "HTML" or "md " finds nothing.
const Renderer* find_renderer(std::string_view format) {
    for (const auto& entry : kFormats)
        if (entry.name == format) return &entry.render;
    return nullptr;
}

}  // namespace vantrel_module
