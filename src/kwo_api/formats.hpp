#pragma once
// The output formats: each name with its renderer and the extension of the files
// it writes.
#include <span>
#include <string>
#include <string_view>

#include "error.hpp"
#include "kwo_core/ast.hpp"
#include "kwo_core/json_writer.hpp"

namespace kwo_api {

using Renderer = std::string (*)(const kwo_core::Document&);
// Writes the format straight from KWO source, taking each top-level block as the
// parser completes it: the bytes of parsing and then `render`, or the parse error.
using SourceCompiler = Result<std::string> (*)(std::string_view source);
// The same text written into a target that grows (a Python str in the units of its
// kind) as it is produced.
using SourceStreamer = Result<kwo_core::StreamedJson> (*)(std::string_view source, kwo_core::JsonTarget& target);

struct SourceStream {
    SourceStreamer write;
    // Room for the text of a source of this many bytes in most cases, in units: a
    // target that starts with it seldom grows (pages never written are never touched).
    std::size_t (*first_size)(std::size_t source_bytes);
};

struct Format {
    std::string_view name;
    Renderer render;
    std::string_view extension;  // ".html", ".md", ".lml", ".json", ".kwo"
    // Where the text can be written as the source is parsed (no whole document):
    SourceCompiler compile = nullptr;      // into a string
    const SourceStream* stream = nullptr;  // into a target
};

std::span<const Format> all_formats();

// The format of an exact, case-sensitive name, or null.
const Format* find_format(std::string_view name);

// The kinds of input `import` reads.
enum class ImportKind { Markdown, Html, SkillMd };

struct ImportFormat {
    std::string_view name;  // "markdown", "html", "skill-md"
    ImportKind kind;
};

std::span<const ImportFormat> all_import_formats();
const ImportFormat* find_import_format(std::string_view name);

// The kind a file name stands for: SKILL.md, *.md and *.markdown, *.html and *.htm.
const ImportFormat* import_format_of_file(std::string_view file_name);

}  // namespace kwo_api
