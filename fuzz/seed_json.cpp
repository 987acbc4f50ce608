// Writes the JSON IR of sample inputs as seeds for the JSON IR fuzz target:
// seed_json OUT_DIR FILE...; .kwo files are parsed, .md and .html files imported.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "kwo_core/json_writer.hpp"
#include "kwo_html/importer.hpp"
#include "kwo_markdown/importer.hpp"
#include "kwo_parser/parse.hpp"

namespace {

bool ends_with(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string json_of(const std::string& path, const std::string& text) {
    if (ends_with(path, ".html")) return kwo_core::write_document_json(kwo_html::import_html(text, false).document);
    if (ends_with(path, ".md")) return kwo_core::write_document_json(kwo_markdown::import_markdown(text));
    auto parsed = kwo_parser::parse(text);
    return parsed.is_ok() ? kwo_core::write_document_json(parsed.value()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: seed_json OUT_DIR FILE...\n";
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string json = json_of(argv[i], text.str());
        if (json.empty()) continue;
        std::ofstream(std::string(argv[1]) + "/seed-" + std::to_string(i) + ".json", std::ios::binary) << json;
    }
    return 0;
}
