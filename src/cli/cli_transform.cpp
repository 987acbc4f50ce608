// The commands that turn each input into one output document or line.
#include <filesystem>
#include <set>

#include "cli_commands.hpp"
#include "kwo_api/api.hpp"

namespace kwo_cli {

namespace {

// The shape of one transform command: the defaults pick *.kwo files and write .json outputs, and
// work has no default, so each command must set it.
struct Transform {
    FileFilter pick = is_kwo_file;
    std::string_view walked_kind = "*.kwo";
    std::string extension = ".json";
    // When set, each output is one line that ends in a newline, and on standard output several
    // outputs each get their input's display name.
    bool line_output = false;
    Work work;
};

// Work that runs one library operation on the source.
template <class F>
Work from_source(F operation) {
    // The index and the input are ignored, so only the source text reaches the operation; a
    // failure becomes an Outcome error that does not name the file.
    return [operation](std::size_t, const Input&, const std::string& source) -> Outcome {
        kwo_api::Result<std::string> result = operation(source);
        if (!result.is_ok()) return {"", std::move(result.error().message)};
        return {std::move(result.value()), ""};
    };
}

// Work that reads the input's document (KWO source, JSON IR or an import, told by
// the file name) and runs one library operation on it.
template <class F>
Work from_document(F operation) {
    return [operation](std::size_t, const Input& input, const std::string& source) -> Outcome {
        // The file name, not the whole path, decides how read_named reads the source. The document
        // is passed as a modifiable lvalue, so an operation may move from it, as run_infer does.
        auto doc = kwo_api::read_named(file_name_of(input.path), source);
        if (!doc.is_ok()) return {"", std::move(doc.error().message)};
        kwo_api::Result<std::string> result = operation(doc.value());
        if (!result.is_ok()) return {"", std::move(result.error().message)};
        return {std::move(result.value()), ""};
    };
}

// Without --from every import kind is accepted, so the message lists all three.
std::string_view walked_kind_of(const kwo_api::ImportFormat* from) {
    if (!from) return "*.md, *.html or SKILL.md";
    switch (from->kind) {
        case kwo_api::ImportKind::Html: return "*.html";
        case kwo_api::ImportKind::SkillMd: return "SKILL.md";
        case kwo_api::ImportKind::Markdown: break;
    }
    return "*.md";
}


// Each step returns kExitError when it fails. process_inputs gives nothing when any input fails,
// so one failing input means no output is written at all.
int run_transform(const Options& options, const Transform& transform) {
    auto inputs = gather_inputs(options, transform.pick, transform.walked_kind);
    if (!inputs) return kExitError;
    auto outcomes = process_inputs(options, *inputs, transform.work);
    if (!outcomes) return kExitError;
    return write_outputs(options, *inputs, *outcomes, transform.extension, transform.line_output);
}

// compile and render: the --to format, known before any input is read, gives the
// renderer and the extension of output files.
template <class Op>
int run_in_format(const Options& options, Transform t, Op operation) {
    // --standalone is accepted only with --to html or html-standalone and then always selects
    // html-standalone; any other --to value with --standalone fails here, before any input is
    // read.
    if (options.standalone && options.to != "html" && options.to != "html-standalone") {
        print_error("--standalone needs --to html, not '" + options.to + "'");
        return kExitError;
    }
    const kwo_api::Format* format = kwo_api::find_format(options.standalone ? "html-standalone" : options.to);
    if (!format) {
        // The module's message, and here the formats to choose from.
        std::string valid;
        // Joins every format name with ", " to build the hint.
        for (const kwo_api::Format& f : kwo_api::all_formats()) valid += (valid.empty() ? "" : ", ") + std::string(f.name);
        print_error(kwo_api::unknown_format(options.to).message + " (valid: " + valid + ")");
        return kExitError;
    }
    // t is a copy, so the caller's Transform is left untouched; the format's extension replaces
    // the default .json.
    t.extension = format->extension;
    // The chosen format is captured and passed to each operation on its worker thread.
    t.work = from_source([format, operation](std::string_view s) { return operation(s, *format); });
    return run_transform(options, t);
}

}  // namespace

int run_parse(const Options& options) {
    Transform t;
    // Uses the defaults: *.kwo inputs become .json outputs.
    t.work = from_source([](std::string_view s) { return kwo_api::parse(s); });
    return run_transform(options, t);
}

int run_compile(const Options& options) {
    return run_in_format(options, Transform{}, [](std::string_view s, const kwo_api::Format& f) {
        return kwo_api::compile(s, f);
    });
}

int run_render(const Options& options) {
    Transform t;
    // Render reads JSON IR only, so the filter and the walked-kind message change together.
    t.pick = [](std::string_view n) { return n.ends_with(".json"); };
    t.walked_kind = "*.json";
    return run_in_format(options, std::move(t), [](std::string_view s, const kwo_api::Format& f) {
        return kwo_api::render(s, f);
    });
}

int run_infer(const Options& options) {
    Transform t;
    // min_confidence is copied into the work once, and each document is moved into infer, whose
    // result is always wrapped as a success.
    t.work = from_document([c = options.min_confidence](kwo_core::Document& doc) {
        return kwo_api::Result<std::string>::ok(kwo_api::infer(std::move(doc), c));
    });
    return run_transform(options, t);
}

int run_hash(const Options& options) {
    Transform t;
    t.extension = ".sha256";
    // Hashes are line outputs, written to .sha256 files when -o is given.
    t.line_output = true;
    t.work = from_document([](const kwo_core::Document& doc) { return kwo_api::hash_skill(doc); });
    return run_transform(options, t);
}

int run_export_skill_md(const Options& options) {
    Transform t;
    t.extension = ".md";
    t.work = from_document([](const kwo_core::Document& doc) { return kwo_api::export_skill_md(doc); });
    return run_transform(options, t);
}


// Imports are written as KWO source unless --to names another format.
int run_import(const Options& options) {
    // to_given tells an explicit --to apart from the default value of options.to.
    const std::string format_name = options.to_given ? options.to : "kwo";
    const kwo_api::Format* format = kwo_api::find_format(format_name);
    if (!format) {
        print_error(kwo_api::unknown_format(format_name).message);
        return kExitError;
    }
    const kwo_api::ImportFormat* from = options.from;
    Transform t;
    t.extension = format->extension;
    // With no --from, any file with a known import format is taken; with --from, only files of
    // that format, except that --from Markdown also takes every name ending in .md, whatever
    // format the name maps to.
    t.pick = [from](std::string_view path) {
        const std::string_view name = file_name_of(path);
        const kwo_api::ImportFormat* kind = kwo_api::import_format_of_file(name);
        return kind && (!from || from == kind ||
                        (from->kind == kwo_api::ImportKind::Markdown && name.ends_with(".md")));
    };
    t.walked_kind = walked_kind_of(from);
    t.work = [from, format, strip = options.strip_chrome](std::size_t, const Input& input,
                                                          const std::string& source) {
        // --from forces one kind on every input; otherwise each input's kind comes from its own
        // file name, and a name with no known kind fails that input only.
        const kwo_api::ImportFormat* kind =
            from ? from : kwo_api::import_format_of_file(file_name_of(input.path));
        if (!kind) return Outcome{"", "cannot tell Markdown, HTML or SKILL.md apart here; use --from"};
        // The import itself reports no error here; only the kind lookup above can fail.
        return Outcome{format->render(kwo_api::import_document(kind->kind, source, strip)), ""};
    };
    return run_transform(options, t);
}

int run_extract(const Options& options) {
    Transform t;
    // Only names that map to the HTML import format are extracted.
    t.pick = [](std::string_view name) {
        const kwo_api::ImportFormat* kind = kwo_api::import_format_of_file(name);
        return kind && kind->kind == kwo_api::ImportKind::Html;
    };
    t.walked_kind = "*.html";
    return run_in_format(options, std::move(t), [](std::string_view s, const kwo_api::Format& f) {
        return kwo_api::Result<std::string>::ok(kwo_api::extract(s, f));
    });
}

namespace {

// One key per file, however it is spelt: the file's identity when it exists, its
// absolute path otherwise.
std::string same_file_key(const std::string& path) {
    // Standard input has no file identity, so its key is the path itself.
    if (path == "-") return "-";
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and makes it absolute, so
    // "./a.kwo" and "a.kwo" give the same key; on error the path is used as given.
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
    // Trailing slashes are dropped so that "out//" joins as "out/name"; a lone "/" is kept.
    std::string folder = out;
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    std::set<std::string> read_from;
    // Holds the keys of all inputs, so any output that would overwrite one of them is refused.
    for (const Input& input : inputs) read_from.insert(same_file_key(input.path));
    std::vector<std::string> files;
    std::set<std::string> seen;
    bool ok = true;
    for (const Input& input : inputs) {
        // A single input written to a non-folder goes to out exactly, with no extension added;
        // otherwise the file is out_name plus the extension inside the folder, so out_name "a"
        // with ".json" under "site/" gives "site/a.json".
        std::string file = into_directory ? folder + "/" + input.out_name + std::string(extension) : out;
        // Every collision is reported before giving up, not only the first.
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

// The text before the last '/'; a bare name gives an empty string, which write_files removes from
// its folder set.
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
    // All folders are made before any file is written, and a failure there means no file is
    // written.
    for (const std::string& folder : folders) {
        std::string error;
        if (!make_directories(folder, error)) print_error(error), status = kExitError;
    }
    // Stops at the first failed write; files written before it remain on disk.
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
        // With several line outputs, each one gets two spaces and its display name: the output
        // "abc" for a.kwo becomes "abc  a.kwo\n".
        if (line_output && outcomes.size() > 1) tail = "  " + inputs[i].display;
        // Every output ends its line; an empty document stays empty.
        const std::string_view last = tail.empty() ? std::string_view(text) : tail;
        // The newline check looks at whichever piece is written last: the tail when there is one,
        // otherwise the text.
        if (!last.empty() && !last.ends_with('\n')) tail += '\n';
        // Each output is written in two calls, and the loop stops at the first failed write.
        ok = write_stdout(text) && write_stdout(tail);
    }
    return ok;
}

}  // namespace

int write_outputs(const Options& options, const std::vector<Input>& inputs,
                  const std::vector<Outcome>& outcomes, std::string_view extension,
                  bool line_output) {
    // Without -o, every output goes to standard output in input order.
    if (!options.output)
        return print_outputs(inputs, outcomes, line_output) ? kExitOk : kExitError;
    // Planning checks every output for collisions before any folder or file is touched.
    auto files = plan_output_files(*options.output, inputs, extension);
    if (!files) return kExitError;
    return write_files(*files, outcomes, line_output);
}

}  // namespace kwo_cli
