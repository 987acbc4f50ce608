// What each input holds, told by its file name: KWO source, JSON IR, or Markdown,
// HTML or SKILL.md to import. Every command that reads a document starts here.
#include "cli_run.hpp"
#include "kwo_core/json_reader.hpp"
#include "kwo_html/importer.hpp"
#include "kwo_markdown/importer.hpp"
#include "kwo_skill/import.hpp"

namespace kwo_cli {

// Everything after the last '/', or the whole path when there is none: "a/b/c.kwo" gives "c.kwo",
// and a path that ends in '/' gives an empty name.
std::string_view file_name_of(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The exact name SKILL.md is tested before the .md suffix, so it is not read as plain Markdown; a
// name that matches none of the tests gives nothing.
std::optional<std::string> import_kind_of(std::string_view name) {
    if (name == "SKILL.md") return "skill-md";
    if (name.ends_with(".md") || name.ends_with(".markdown")) return "markdown";
    if (name.ends_with(".html") || name.ends_with(".htm")) return "html";
    return std::nullopt;
}

// Any kind other than skill-md or html is read as Markdown.
kwo_core::Document import_document(std::string_view kind, std::string_view source, bool strip_chrome) {
    if (kind == "skill-md") {
        kwo_core::Document doc;
        doc.blocks.push_back(kwo_skill::import_skill_md(source).block);
        return doc;
    }
    if (kind == "html") return kwo_html::import_html(source, strip_chrome).document;
    return kwo_markdown::import_markdown(source);
}

// A .json name is tested before the import kinds; a name that matches none of them is parsed as
// KWO source. HTML imported here never has its chrome stripped.
std::optional<kwo_core::Document> load_document(const Input& input, std::string_view source, std::string& error) {
    std::string_view name = file_name_of(input.path);
    if (name.ends_with(".json")) {
        auto decoded = kwo_core::read_document_json(source);
        if (decoded.is_ok()) return std::move(decoded.value());
        error = "Invalid JSON IR: " + decoded.error();
        return std::nullopt;
    }
    if (auto kind = import_kind_of(name)) return import_document(*kind, source, false);
    return parse_source(source, error);
}

}  // namespace kwo_cli
