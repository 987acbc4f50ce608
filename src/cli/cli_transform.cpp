// The commands that turn each input into one output document or line.
#include <filesystem>
#include <set>

#include "cli_commands.hpp"
#include "kwo_core/infer.hpp"
#include "kwo_core/json_reader.hpp"
#include "kwo_core/json_writer.hpp"
#include "kwo_html/importer.hpp"
#include "kwo_markdown/importer.hpp"
#include "kwo_skill/export.hpp"
#include "kwo_skill/hash.hpp"
#include "kwo_skill/import.hpp"
#include "python/formats.hpp"

namespace kwo_cli {

namespace {

struct Transform {
    FileFilter pick = is_kwo_file;
    std::string_view walked_kind = "*.kwo";
    std::string extension = ".json";
    bool line_output = false;
    Work work;
};

std::string extension_of_format(std::string_view format) {
    if (format == "html") return ".html";
    if (format == "markdown" || format == "md") return ".md";
    if (format == "json") return ".json";
    return ".lml";
}

// Parses the source and hands the document to `then`.
template <class F>
Work from_document(F then) {
    return [then](std::size_t, const Input&, const std::string& source) -> Outcome {
        std::string error;
        auto doc = parse_source(source, error);
        if (!doc) return {"", error};
        return then(*doc);
    };
}

// As from_document, with the first top-level @skill block.
template <class F>
Work from_skill(F then) {
    return from_document([then](kwo_core::Document& doc) -> Outcome {
        std::string error;
        const kwo_core::Block* skill = take_skill_block(doc, error);
        if (!skill) return {"", error};
        return then(*skill);
    });
}

Outcome render_with(const vantrel_module::Renderer& renderer, const kwo_core::Document& doc) {
    return {renderer(doc), ""};
}

std::optional<std::string> import_kind_of(std::string_view name) {
    if (name == "SKILL.md") return "skill-md";
    if (name.ends_with(".md") || name.ends_with(".markdown")) return "markdown";
    if (name.ends_with(".html") || name.ends_with(".htm")) return "html";
    return std::nullopt;
}

std::string_view file_name_of(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

Outcome import_as(std::string_view kind, std::string_view source, bool strip_chrome) {
    if (kind == "skill-md")
        return {kwo_core::write_block_json(kwo_skill::import_skill_md(source).block), ""};
    if (kind == "html")
        return {kwo_core::write_document_json(kwo_html::import_html(source, strip_chrome).document),
                ""};
    return {kwo_core::write_document_json(kwo_markdown::import_markdown(source)), ""};
}

Transform import_transform(const Options& o) {
    Transform t;
    const std::optional<std::string> from = o.from;
    t.pick = [from](std::string_view path) {
        std::string_view name = file_name_of(path);
        auto kind = import_kind_of(name);
        return kind && (!from || *from == *kind || (*from == "markdown" && name.ends_with(".md")));
    };
    t.walked_kind = !from ? "*.md, *.html or SKILL.md" : *from == "html" ? "*.html" :
                    *from == "skill-md" ? "SKILL.md" : "*.md";
    t.work = [from, strip = o.strip_chrome](std::size_t, const Input& input,
                                            const std::string& source) {
        auto kind = from ? from : import_kind_of(file_name_of(input.path));
        if (!kind) return Outcome{"", "cannot tell Markdown, HTML or SKILL.md apart here; use --from"};
        return import_as(*kind, source, strip);
    };
    return t;
}

// The transform of the command, or nothing when its options are unusable (the
// error is printed).
std::optional<Transform> transform_of(const Options& o) {
    const std::string_view name = o.command->name;
    Transform t;
    if (name == "compile" || name == "render") {
        const vantrel_module::Renderer* renderer = vantrel_module::find_renderer(o.to);
        if (!renderer) {
            print_error("Unknown format: " + o.to +
                        " (valid: html, markdown, md, lml, lml-compact, lml-conservative, lml-moderate, "
                        "lml-aggressive, json)");
            return std::nullopt;
        }
        t.extension = extension_of_format(o.to);
        if (name == "compile") {
            t.work = from_document([r = *renderer](auto& doc) { return render_with(r, doc); });
            return t;
        }
        t.pick = [](std::string_view n) { return n.ends_with(".json"); };
        t.walked_kind = "*.json";
        t.work = [r = *renderer](std::size_t, const Input&, const std::string& source) -> Outcome {
            auto decoded = kwo_core::read_document_json(source);
            if (!decoded.is_ok()) return {"", "Invalid JSON IR: " + decoded.error()};
            return render_with(r, decoded.value());
        };
    } else if (name == "parse") {
        t.work = from_document([](auto& doc) { return Outcome{kwo_core::write_document_json(doc), ""}; });
    } else if (name == "infer") {
        t.work = from_document([c = o.min_confidence](kwo_core::Document& doc) {
            kwo_core::annotate_semantics(doc, kwo_core::InferConfig{c});
            return Outcome{kwo_core::write_document_json(doc), ""};
        });
    } else if (name == "hash") {
        t.extension = ".sha256";
        t.line_output = true;
        t.work = from_skill([](auto& skill) { return Outcome{kwo_skill::compute_skill_hash(skill), ""}; });
    } else if (name == "export-skill-md") {
        t.extension = ".md";
        t.work = from_skill([](auto& skill) { return Outcome{kwo_skill::export_skill_md(skill), ""}; });
    } else if (name == "sign") {
        auto work = signing_work(o);
        if (!work) return std::nullopt;
        t.extension = ".sig";
        t.line_output = true;
        t.work = std::move(*work);
    } else if (name == "import") {
        t = import_transform(o);
    }
    return t;
}

// One key per file, however it is spelt: the file's identity when it exists, its
// absolute path otherwise.
std::string same_file_key(const std::string& path) {
    if (path == "-") return "-";
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
    return ec ? path : canonical.string();
}

// The file each output goes to; nothing (errors printed) when two collide or the
// output folder cannot be made.
std::optional<std::vector<std::string>> plan_output_files(const std::string& out,
                                                          const std::vector<Input>& inputs,
                                                          std::string_view extension) {
    // "-o site/" names a folder even for one input and before it exists.
    const bool into_directory = inputs.size() > 1 || is_directory(out) || out.ends_with('/');
    std::string folder = out;
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    std::set<std::string> read_from;
    for (const Input& input : inputs) read_from.insert(same_file_key(input.path));
    std::vector<std::string> files;
    std::set<std::string> seen;
    bool ok = true;
    for (const Input& input : inputs) {
        std::string file = into_directory ? folder + "/" + input.out_name + std::string(extension) : out;
        if (!seen.insert(file).second) {
            print_error(file + ": two inputs would write this file");
            ok = false;
        } else if (read_from.count(same_file_key(file))) {
            print_error(file + ": is an input; an output never replaces an input (choose another -o)");
            ok = false;
        }
        files.push_back(std::move(file));
    }
    return ok ? std::optional(files) : std::nullopt;
}

std::string parent_of(const std::string& file) {
    auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// One thread writes: creating files in a folder is serialised by the file system,
// and parallel writers only contend for it.
int write_files(const std::vector<std::string>& files, const std::vector<Outcome>& outcomes,
                bool line_output) {
    std::set<std::string> folders;
    for (const std::string& file : files) folders.insert(parent_of(file));
    folders.erase("");
    int status = kExitOk;
    for (const std::string& folder : folders) {
        std::string error;
        if (!make_directories(folder, error)) print_error(error), status = kExitError;
    }
    for (std::size_t i = 0; i < files.size() && status == kExitOk; ++i) {
        std::string error;
        const std::string& text = outcomes[i].text;
        if (!write_output_file(files[i], line_output ? with_final_newline(text) : text, error))
            print_error(error), status = kExitError;
    }
    return status;
}

// Each output is written as it is, without joining them into one copy first.
bool print_outputs(const std::vector<Input>& inputs, const std::vector<Outcome>& outcomes,
                   bool line_output) {
    bool ok = true;
    for (std::size_t i = 0; i < outcomes.size() && ok; ++i) {
        const std::string& text = outcomes[i].text;
        std::string tail;
        if (line_output && outcomes.size() > 1) tail = "  " + inputs[i].display;
        // Every output ends its line; an empty document stays empty.
        const std::string_view last = tail.empty() ? std::string_view(text) : tail;
        if (!last.empty() && !last.ends_with('\n')) tail += '\n';
        ok = write_stdout(text) && write_stdout(tail);
    }
    return ok;
}

}  // namespace

int write_outputs(const Options& options, const std::vector<Input>& inputs,
                  const std::vector<Outcome>& outcomes, std::string_view extension,
                  bool line_output) {
    if (!options.output)
        return print_outputs(inputs, outcomes, line_output) ? kExitOk : kExitError;
    auto files = plan_output_files(*options.output, inputs, extension);
    if (!files) return kExitError;
    return write_files(*files, outcomes, line_output);
}

int run_transform(const Options& options) {
    auto transform = transform_of(options);
    if (!transform) return kExitError;
    auto inputs = gather_inputs(options, transform->pick, transform->walked_kind);
    if (!inputs) return kExitError;
    auto outcomes = process_inputs(options, *inputs, transform->work);
    if (!outcomes) return kExitError;
    return write_outputs(options, *inputs, *outcomes, transform->extension,
                         transform->line_output);
}

}  // namespace kwo_cli
