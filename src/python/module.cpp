// The `vantrel` extension module: the function table, the adapters that call one
// library operation each, and the translation of failures into Python exceptions.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include "kwo_api/api.hpp"
#include "kwo_api/output.hpp"
#include "kwo_api/signing.hpp"
#include "kwo_api/streamed.hpp"
#include "binding.hpp"
#include "json_str.hpp"

namespace vantrel_module {

namespace {

// The internal-failure exception class, created once with the module.
PyObject* g_internal_failure = nullptr;

constexpr const char* kGenericFailure = "vantrel: internal failure";

PyObject* new_str(const std::string& text) {
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// What an adapter computed while other threads ran: a text, a truth value, a key
// pair, a library error or a C++ failure. It becomes a Python object (or an
// exception) once the interpreter lock is held again.
struct Outcome {
    enum class Kind { Text, Json, Streamed, Truth, Pair, ValueError, NoMemory, Internal };
    Kind kind = Kind::Text;
    std::string text;    // the text, the first of a pair, or the failure's message
    std::string second;  // the second of a pair
    std::optional<kwo_api::JsonText> json;  // a document whose JSON goes into the str
    kwo_core::StreamedJson streamed;         // what went into the call's StrTarget
    bool truth = false;
};

Outcome text_outcome(std::string text) {
    Outcome out;
    out.text = std::move(text);
    return out;
}

Outcome failure(Outcome::Kind kind, std::string message) {
    Outcome out;
    out.kind = kind;
    out.text = std::move(message);
    return out;
}

Outcome from_output(kwo_api::Output output) {
    auto* json = std::get_if<kwo_api::JsonText>(&output);
    if (!json) return text_outcome(std::move(std::get<std::string>(output)));
    Outcome out;
    out.kind = Outcome::Kind::Json;
    out.json.emplace(std::move(*json));
    return out;
}

// A library error is a ValueError carrying its message.
Outcome from_result(kwo_api::Result<std::string> result) {
    if (!result.is_ok()) return failure(Outcome::Kind::ValueError, std::move(result.error().message));
    return text_outcome(std::move(result.value()));
}

Outcome from_result(kwo_api::Result<kwo_api::Output> result) {
    if (!result.is_ok()) return failure(Outcome::Kind::ValueError, std::move(result.error().message));
    return from_output(std::move(result.value()));
}

template <class R>
Outcome from_verdict(R verdict) {
    if (!verdict.is_ok()) return failure(Outcome::Kind::ValueError, std::move(verdict.error().message));
    Outcome out;
    out.kind = Outcome::Kind::Truth;
    out.truth = verdict.value();
    return out;
}

// The message of a C++ exception, or nothing when even that cannot be copied.
void describe(Outcome& out, const char* what) noexcept {
    out.kind = Outcome::Kind::Internal;
    try {
        out.text = what;
    } catch (...) {
        out.text.clear();
    }
}

// Runs the C++ work of a call with the interpreter lock released, so that other
// Python threads run meanwhile. The work only reads the call's arguments (borrowed
// UTF-8 buffers of str objects the caller keeps alive) and touches no Python
// object; C++ exceptions stay inside.
template <class F>
Outcome without_gil(F&& work) {
    Outcome out;
    Py_BEGIN_ALLOW_THREADS
    try {
        out = work();
    } catch (const std::bad_alloc&) {
        out.kind = Outcome::Kind::NoMemory;
    } catch (const std::exception& e) {
        describe(out, e.what());
    } catch (...) {
        describe(out, "");
    }
    Py_END_ALLOW_THREADS
    return out;
}

// Texts from this size on are written with the interpreter lock released.
constexpr std::size_t kReleaseAt = std::size_t{1} << 18;

// Writes the measured JSON into `buffer` (bytes, or characters of one unit each)
// and drops its document; true when the written size is the measured one.
template <class Unit>
bool write_json(std::optional<kwo_api::JsonText>& json, Unit* buffer) noexcept {
    bool ok = false;
    try {
        if constexpr (std::is_same_v<Unit, char>) ok = json->write_to(buffer);
        else ok = json->write_units(buffer);
    } catch (...) {  // a number's digits could not be allocated
    }
    json.reset();
    return ok;
}

template <class Unit>
bool write_json_released(std::optional<kwo_api::JsonText>& json, Unit* buffer) {
    if (json->size() < kReleaseAt) return write_json(json, buffer);
    bool ok;
    Py_BEGIN_ALLOW_THREADS
    ok = write_json(json, buffer);
    Py_END_ALLOW_THREADS
    return ok;
}

// The JSON written straight into a new str of the kind its widest character needs.
PyObject* new_json_str_in_place(std::optional<kwo_api::JsonText>& json, bool& ok) {
    bool ascii = json->ascii();
    std::size_t count = ascii ? json->size() : json->chars();
    int unit = ascii ? 1 : json->unit();
    Py_UCS4 max_char = ascii ? 0x7F : unit == 1 ? 0xFF : unit == 2 ? 0xFFFF : 0x10FFFF;
    PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(count), max_char);
    if (!str) return nullptr;
    void* data = PyUnicode_DATA(str);
    if (ascii) ok = write_json_released(json, static_cast<char*>(data));
    else if (unit == 1) ok = write_json_released(json, static_cast<Py_UCS1*>(data));
    else if (unit == 2) ok = write_json_released(json, static_cast<Py_UCS2*>(data));
    else ok = write_json_released(json, static_cast<Py_UCS4*>(data));
    return str;
}

// JSON that is not valid UTF-8 (never made from a str): through a buffer of its exact
// size and the interpreter's decoder, which reports it.
PyObject* new_json_str_decoded(std::optional<kwo_api::JsonText>& json, bool& ok) {
    std::size_t size = json->size();
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size ? size : 1]);
    if (!buffer) return PyErr_NoMemory();
    ok = write_json_released(json, buffer.get());
    if (!ok) return nullptr;
    return PyUnicode_DecodeUTF8(buffer.get(), static_cast<Py_ssize_t>(size), "strict");
}

PyObject* new_json_str(Outcome& out) {
    if (out.json->size() > static_cast<std::size_t>(PY_SSIZE_T_MAX)) return PyErr_NoMemory();
    bool ok = true;
    PyObject* str = out.json->ascii() || out.json->valid_utf8() ? new_json_str_in_place(out.json, ok)
                                                                 : new_json_str_decoded(out.json, ok);
    if (ok) return str;
    Py_XDECREF(str);
    PyErr_SetString(g_internal_failure, "vantrel: the JSON written differs from its measured size");
    return nullptr;
}

PyObject* new_pair(Outcome& out) {
    PyObject* first = new_str(out.text);
    kwo_api::wipe_secret(out.text);
    PyObject* second = first ? new_str(out.second) : nullptr;
    PyObject* pair = second ? PyTuple_Pack(2, first, second) : nullptr;
    Py_XDECREF(first);
    Py_XDECREF(second);
    return pair;
}

// Turns an outcome into the call's result; needs the interpreter lock.
PyObject* to_python(Outcome& out) {
    switch (out.kind) {
        case Outcome::Kind::Text: return new_str(out.text);
        case Outcome::Kind::Json: return new_json_str(out);
        case Outcome::Kind::Streamed: break;  // see finish_call
        case Outcome::Kind::Truth: return PyBool_FromLong(out.truth ? 1 : 0);
        case Outcome::Kind::Pair: return new_pair(out);
        case Outcome::Kind::ValueError: PyErr_SetString(PyExc_ValueError, out.text.c_str()); break;
        case Outcome::Kind::NoMemory: return PyErr_NoMemory();
        case Outcome::Kind::Internal:
            PyErr_SetString(g_internal_failure, out.text.empty() ? kGenericFailure : out.text.c_str());
            break;
    }
    return nullptr;
}

// ---- adapters ------------------------------------------------------------------

Outcome do_parse(const Args& a) { return from_result(kwo_api::parse_output(a.str[0])); }

Outcome do_migrate_syntax(const Args& a) { return text_outcome(kwo_api::migrate_syntax(a.str[0])); }

Outcome do_import_markdown(const Args& a) {
    return from_output(kwo_api::import_output(kwo_api::ImportKind::Markdown, a.str[0]));
}

Outcome do_import_html(const Args& a) {
    return from_output(kwo_api::import_output(kwo_api::ImportKind::Html, a.str[0], a.flag[1]));
}

Outcome do_import_skill_md(const Args& a) {
    return from_output(kwo_api::import_output(kwo_api::ImportKind::SkillMd, a.str[0]));
}

Outcome do_export_skill_md(const Args& a) { return from_result(kwo_api::export_skill_md(a.str[0])); }

Outcome do_compile(const Args& a) { return from_result(kwo_api::compile_output(a.str[0], a.str[1])); }

Outcome do_render(const Args& a) { return from_result(kwo_api::render_output(a.str[0], a.str[1])); }

Outcome do_lint(const Args& a) { return from_result(kwo_api::lint(a.str[0])); }

Outcome do_scan(const Args& a) { return from_result(kwo_api::scan(a.str[0])); }

Outcome do_audit(const Args& a) { return from_result(kwo_api::audit(a.str[0], a.str[1])); }

Outcome do_extract(const Args& a) { return from_output(kwo_api::extract_output(a.str[0])); }

Outcome do_infer(const Args& a) { return from_result(kwo_api::infer_output(a.str[0], a.number[1])); }

Outcome do_clean_html(const Args& a) {
    return from_output(kwo_api::import_output(kwo_api::ImportKind::Html, a.str[0], true));
}

Outcome do_hash_skill(const Args& a) { return from_result(kwo_api::hash_skill(a.str[0])); }

Outcome do_sign_skill(const Args& a) { return from_result(kwo_api::sign_skill(a.str[0], a.str[1])); }

Outcome do_verify_skill(const Args& a) {
    return from_verdict(kwo_api::verify_skill(a.str[0], a.str[1], a.str[2]));
}

Outcome do_hash_skill_full(const Args& a) { return from_result(kwo_api::hash_skill_full(a.str[0])); }

Outcome do_sign_skill_full(const Args& a) {
    return from_result(kwo_api::sign_skill_full(a.str[0], a.str[1]));
}

Outcome do_verify_skill_full(const Args& a) {
    return from_verdict(kwo_api::verify_skill_full(a.str[0], a.str[1], a.str[2]));
}

// fmt defaults to "kwo"; with a path, the configuration found above it applies.
Outcome do_check(const Args& a) {
    std::optional<std::string> path;
    if (a.str[2].data()) path = std::string(a.str[2]);
    return from_result(kwo_api::check(a.str[0], a.str[1], path));
}

Outcome do_outline(const Args& a) { return text_outcome(kwo_api::outline(a.str[0])); }

Outcome do_document_symbols(const Args& a) { return from_result(kwo_api::document_symbols(a.str[0], a.str[1])); }

Outcome do_generate_keypair() {
    Outcome out;
    out.kind = Outcome::Kind::Pair;
    std::tie(out.text, out.second) = kwo_api::generate_keypair();
    return out;
}

// ---- the function table -----------------------------------------------------------

constexpr Param kSource[] = {{"source", ParamType::Str, false, false, 0.0}};
constexpr Param kSourceFormat[] = {{"source", ParamType::Str, false, false, 0.0},
                                   {"format", ParamType::Str, false, false, 0.0}};
constexpr Param kJsonFormat[] = {{"json_ir", ParamType::Str, false, false, 0.0},
                                 {"format", ParamType::Str, false, false, 0.0}};
constexpr Param kImportHtml[] = {{"source", ParamType::Str, false, false, 0.0},
                                 {"strip_chrome", ParamType::Bool, true, false, 0.0}};
constexpr Param kInfer[] = {{"source", ParamType::Str, false, false, 0.0},
                            {"min_confidence", ParamType::Float, true, false, 0.5}};
constexpr Param kText[] = {{"text", ParamType::Str, false, false, 0.0}};
constexpr Param kCheck[] = {{"text", ParamType::Str, false, false, 0.0},
                            {"fmt", ParamType::Str, true, false, 0.0, "kwo"},
                            {"path", ParamType::Str, true, false, 0.0, nullptr}};
constexpr Param kSymbols[] = {{"text", ParamType::Str, false, false, 0.0},
                              {"encoding", ParamType::Str, true, false, 0.0, "utf-16"}};
constexpr Param kSign[] = {{"source", ParamType::Str, false, false, 0.0},
                           {"private_key_b64", ParamType::Str, false, false, 0.0}};
constexpr Param kSignFull[] = {{"source", ParamType::Str, false, false, 0.0},
                               {"private_key", ParamType::Str, false, false, 0.0}};
constexpr Param kVerifyFull[] = {{"source", ParamType::Str, false, false, 0.0},
                                 {"signature", ParamType::Str, false, false, 0.0},
                                 {"public_key", ParamType::Str, false, false, 0.0}};
constexpr Param kAudit[] = {{"text", ParamType::Str, false, false, 0.0},
                            {"fmt", ParamType::Str, true, false, 0.0, "kwo"}};
constexpr Param kVerify[] = {{"source", ParamType::Str, false, false, 0.0},
                             {"signature_b64", ParamType::Str, false, false, 0.0},
                             {"public_key_b64", ParamType::Str, false, false, 0.0}};

// How a call's text is written into the str as it is produced, or null (the call's
// impl makes its text).
using Stream = const kwo_api::SourceStream*;
using StreamFor = Stream (*)(const Args&);

template <const kwo_api::SourceStream& S>
Stream always(const Args&) { return &S; }

// The formats that are written as the source is parsed.
Stream compile_stream(const Args& a) {
    const kwo_api::Format* format = kwo_api::find_format(a.str[1]);
    return format ? format->stream : nullptr;
}

struct FunctionDef {
    FunctionSignature sig;
    const char* doc;  // text signature line, "--", an empty line, then the text
    Outcome (*impl)(const Args&);
    StreamFor streamed = nullptr;  // when it gives one, used first; impl when its text cannot be a str as written
};

template <std::size_t N>
constexpr FunctionSignature sig(const char* name, const Param (&params)[N]) {
    return {name, params, N};
}

const FunctionDef kFunctions[] = {
    {sig("parse", kSource), "parse(source)\n--\n\nParse an KWO document and return JSON IR.",
     do_parse, &always<kwo_api::kParseJson>},
    {sig("migrate_syntax", kSource),
     "migrate_syntax(source)\n--\n\nMigrate legacy KWO v1 syntax (`@end`) to v2 (`@/name`).\n"
     "Idempotent on v2 input.",
     do_migrate_syntax},
    {sig("import_markdown", kSource),
     "import_markdown(source)\n--\n\nImport a Markdown string into KWO JSON IR.",
     do_import_markdown, &always<kwo_api::kImportMarkdownJson>},
    {sig("import_html", kImportHtml),
     "import_html(source, strip_chrome=False)\n--\n\nImport HTML into KWO JSON IR.",
     do_import_html},
    {sig("import_skill_md", kSource),
     "import_skill_md(source)\n--\n\nImport a SKILL.md file and return the skill block as JSON IR.",
     do_import_skill_md},
    {sig("export_skill_md", kSource),
     "export_skill_md(source)\n--\n\nExport an KWO skill to SKILL.md Markdown format.",
     do_export_skill_md},
    {sig("compile", kSourceFormat),
     "compile(source, format)\n--\n\nCompile an KWO document to a target format.\n"
     "Formats: \"html\", \"markdown\", \"lml\", \"lml-aggressive\", \"lml-compact\",\n"
     "         \"lml-conservative\", \"lml-moderate\", \"json\"",
     do_compile, &compile_stream},
    {sig("render", kJsonFormat),
     "render(json_ir, format)\n--\n\nRender an KWO JSON IR string to a target output format.\n"
     "Use this when you have JSON IR from `import_html`/`import_markdown`/etc.",
     do_render},
    {sig("lint", kSource),
     "lint(source)\n--\n\nLint an KWO document (10 structural checks). Returns JSON array of "
     "lint results.",
     do_lint},
    {sig("scan", kSource),
     "scan(source)\n--\n\nSecurity scan an KWO document (OWASP AST10 aligned). Returns JSON "
     "array of findings.",
     do_scan},
    {sig("infer", kInfer),
     "infer(source, min_confidence=0.5)\n--\n\nRun semantic inference on an KWO document "
     "(pattern-based).\nReturns the enriched JSON IR with inferred semantic types.",
     do_infer},
    {sig("clean_html", kSource),
     "clean_html(source)\n--\n\nClean HTML by stripping chrome (nav, header, footer, scripts, "
     "styles)\nand importing to KWO JSON IR. Equivalent to `kwo import --strip-chrome`.",
     do_clean_html},
    {sig("hash_skill", kSource),
     "hash_skill(source)\n--\n\nCompute the SHA-256 content hash of a skill.", do_hash_skill},
    {sig("sign_skill", kSign),
     "sign_skill(source, private_key_b64)\n--\n\nSign a skill with an Ed25519 private key. "
     "Returns base64 signature.",
     do_sign_skill},
    {sig("verify_skill", kVerify),
     "verify_skill(source, signature_b64, public_key_b64)\n--\n\nVerify a skill's Ed25519 "
     "signature. Returns True if valid.",
     do_verify_skill},
    // Beside the sixteen (not in __all__): the full form covers everything an agent reads.
    {sig("hash_skill_full", kSource),
     "hash_skill_full(source)\n--\n\nCompute the SHA-256 hash of a skill's full canonical form "
     "(kwo-skill-full-v1):\nevery title, id, attribute, block and inline of the skill.",
     do_hash_skill_full},
    {sig("sign_skill_full", kSignFull),
     "sign_skill_full(source, private_key)\n--\n\nSign a skill's full hash with an Ed25519 "
     "private key (a key file's text or\nBase64 of the seed). Returns base64 signature.",
     do_sign_skill_full},
    {sig("verify_skill_full", kVerifyFull),
     "verify_skill_full(source, signature, public_key)\n--\n\nVerify a signature of a skill's "
     "full hash (Base64, or a signature file's text)\nwith a public key (a key file's text or "
     "Base64). Returns True if valid.",
     do_verify_skill_full},
    {sig("audit", kAudit),
     "audit(text, fmt=\"kwo\")\n--\n\nSecurity audit of a skill in any format (\"kwo\", \"skill-md\",\n"
     "\"markdown\", \"html\", \"json\"). Returns a JSON array of findings located by line\n"
     "and column in `text`.",
     do_audit},
    {sig("extract", kSource),
     "extract(source)\n--\n\nThe main content of an HTML page (the story, without navigation,\n"
     "comments, side panels, forms and widgets) as KWO JSON IR, with the page's title,\n"
     "author, date, summary, language, address and site name in its metadata.",
     do_extract},
    {sig("check", kCheck),
     "check(text, fmt='kwo', path=None)\n--\n\nCheck a document: the 10 structural checks and the "
     "source rules, with line and column.\nfmt is one of \"kwo\", \"skill-md\", \"markdown\", "
     "\"html\", \"json\". With path, the kwo.toml or\npyproject.toml [tool.kwo] found above it "
     "applies. Returns a JSON array of findings.",
     do_check},
    {sig("outline", kText),
     "outline(text)\n--\n\nThe outline of KWO source for editors: symbols (sections and skill blocks),\n"
     "declared ids and references, with line and column ranges. Returns a JSON object.",
     do_outline},
    {sig("document_symbols", kSymbols),
     "document_symbols(text, encoding='utf-16')\n--\n\nThe outline's symbol tree as an editor's DocumentSymbol list: name, detail,\n"
     "kind, range, selectionRange, children; positions 0-based, characters counted\n"
     "in \"utf-8\", \"utf-16\" or \"utf-32\" units. Returns a JSON array.",
     do_document_symbols},
};

// The str a call's text goes into as it is written: first in the kind the widest
// character of the call's first argument needs; when a wider one comes (a decoded
// reference: `&euro;` in ASCII Markdown), again in the kind that one needs (so at
// most three times over).
struct CallStr {
    PyThreadState* thread;
    std::optional<StrTarget> target;

    // `first`: the str's first size in units; `max_char`: the argument's range.
    template <class Write>
    kwo_api::Result<kwo_core::StreamedJson> write(std::uint32_t max_char, std::size_t first, Write write_to) {
        kwo_core::TextForm form = kwo_core::text_form_of(max_char);
        for (;;) {
            if (target) target->discard();
            target.emplace(form, thread, first);
            auto written = write_to(*target);
            if (!written.is_ok() || !written.value().too_wide) return written;
            form = kwo_core::text_form_of(written.value().max_char);
        }
    }
};

// The call's work, without the interpreter lock: a streamed operation writes its text
// into the str as the blocks come (no whole tree); the others' JSON goes from their
// document into the str in one pass.
Outcome run_call(const FunctionDef& F, const Args& a, CallStr& str) {
    if (Stream stream = F.streamed ? F.streamed(a) : nullptr) {
        auto written = str.write(a.max_char[0], stream->first_size(a.str[0].size()),
                                 [&](StrTarget& target) { return stream->write(a.str[0], target); });
        if (!written.is_ok()) return failure(Outcome::Kind::ValueError, std::move(written.error().message));
        Outcome done;
        done.kind = Outcome::Kind::Streamed;
        done.streamed = written.value();
        return done;
    }
    Outcome out = F.impl(a);
    if (out.kind != Outcome::Kind::Json) return out;
    out.streamed = str.write(a.max_char[0], kwo_api::json_first_size(a.str[0].size()), [&](StrTarget& target) {
        return kwo_api::Result<kwo_core::StreamedJson>::ok(kwo_core::write_document_json(out.json->document(), target));
    }).value();
    // The tree is taken apart here, without the lock, unless the text must be measured
    // and written again (malformed UTF-8, which the interpreter's decoder reports).
    if (out.streamed.well_formed) out.json.reset();
    return out;
}

// With the lock again: the str the text went into, or the text written another way
// when it could not be that str as written.
PyObject* finish_call(const FunctionDef& F, const Args& a, Outcome& out, CallStr& str) {
    if (out.kind != Outcome::Kind::Streamed && out.kind != Outcome::Kind::Json) return to_python(out);
    if (PyObject* result = str.target->finish(out.streamed); result || PyErr_Occurred()) return result;
    if (out.kind == Outcome::Kind::Json && out.json) return to_python(out);  // measured, then written
    // Nothing left to write the text from: made again.
    Outcome whole = without_gil([&] { return F.impl(a); });
    return to_python(whole);
}

template <std::size_t I>
PyObject* entry(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const FunctionDef& F = kFunctions[I];
    Args bound;
    if (!bind_arguments(F.sig, args, nargs, kwnames, bound)) return nullptr;
    CallStr str{PyThreadState_Get(), std::nullopt};
    Outcome out = without_gil([&] { return run_call(F, bound, str); });
    return finish_call(F, bound, out, str);
}

PyObject* generate_keypair_entry(PyObject*, PyObject*) {
    Outcome out = without_gil([] { return do_generate_keypair(); });
    return to_python(out);
}

template <std::size_t I>
PyMethodDef method() {
    return {kFunctions[I].sig.name,
            reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entry<I>)),
            METH_FASTCALL | METH_KEYWORDS, kFunctions[I].doc};
}

// Registration order is the order of __all__.
PyMethodDef kMethods[] = {
    method<0>(),  method<1>(),  method<2>(),
    method<3>(),  method<4>(),  method<5>(),
    method<6>(),  method<7>(),  method<8>(),
    method<9>(),  method<10>(), method<11>(),
    method<12>(),
    {"generate_keypair", generate_keypair_entry, METH_NOARGS,
     "generate_keypair()\n--\n\nGenerate an Ed25519 keypair. Returns (private_key_base64, "
     "public_key_base64)."},
    method<13>(), method<14>(),
    {nullptr, nullptr, 0, nullptr},
};

// Added as attributes only: __all__ names the sixteen functions of kMethods.
PyMethodDef kExtraMethods[] = {
    method<15>(), method<16>(), method<17>(), method<18>(), method<19>(), method<20>(),
    method<21>(), method<22>(),
    {nullptr, nullptr, 0, nullptr},
};

static_assert(std::size(kFunctions) == 23);

constexpr const char* kModuleDoc =
    "Vantrel Python module \u2014 quality layer for Agent Skills.\n"
    "\n"
    "Functions:\n"
    "  parse(source)                   -> JSON IR\n"
    "  import_markdown(source)         -> JSON IR\n"
    "  import_html(source, strip=False)-> JSON IR\n"
    "  import_skill_md(source)         -> skill JSON\n"
    "  export_skill_md(source)         -> Markdown\n"
    "  compile(source, format)         -> formatted output\n"
    "  lint(source)                    -> JSON[] (10 checks)\n"
    "  scan(source)                    -> JSON[] (OWASP AST10 security checks)\n"
    "  infer(source, min_confidence)   -> enriched JSON IR\n"
    "  clean_html(source)              -> cleaned JSON IR\n"
    "  hash_skill(source)              -> SHA-256 hex\n"
    "  generate_keypair()              -> (private, public) base64\n"
    "  sign_skill(source, privkey)     -> signature base64\n"
    "  verify_skill(source, sig, pub)  -> bool";

PyModuleDef kModuleDef = {PyModuleDef_HEAD_INIT, "vantrel", kModuleDoc, 0,
                          nullptr,               nullptr,   nullptr,    nullptr, nullptr};

// The module object is created once per process, by the first interpreter.
PyObject* g_module = nullptr;
int64_t g_owner_interpreter = -1;

bool add_functions(PyObject* module) {
    if (PyModule_AddFunctions(module, kMethods) < 0) return false;
    PyObject* names = PyList_New(0);
    if (!names) return false;
    bool ok = true;
    for (PyMethodDef* def = kMethods; ok && def->ml_name; ++def) {
        PyObject* name = PyUnicode_FromString(def->ml_name);
        ok = name && PyList_Append(names, name) == 0;
        Py_XDECREF(name);
    }
    ok = ok && PyModule_AddObjectRef(module, "__all__", names) == 0 &&
         PyModule_AddFunctions(module, kExtraMethods) == 0;
    ok = ok && PyModule_AddObjectRef(module, "__all__", names) == 0;
    ok = ok && PyModule_AddFunctions(module, kExtraMethods) == 0;
    Py_DECREF(names);
    return ok;
}

PyObject* create_module() {
    PyObject* module = PyModule_Create(&kModuleDef);
    if (!module) return nullptr;
    g_internal_failure = PyErr_NewExceptionWithDoc(
        "vantrel.InternalFailure",
        "A broken internal invariant of vantrel; never raised for bad input.",
        PyExc_BaseException, nullptr);
    if (!g_internal_failure ||
        PyModule_AddObjectRef(module, "InternalFailure", g_internal_failure) < 0 ||
        PyModule_AddStringConstant(module, "__version__", VANTREL_VERSION) < 0 ||
        !add_functions(module)) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}

}  // namespace

}  // namespace vantrel_module

PyMODINIT_FUNC PyInit_vantrel() {
    using namespace vantrel_module;
    int64_t interpreter = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (g_module) {
        if (interpreter != g_owner_interpreter) {
            PyErr_SetString(PyExc_ImportError,
                            "vantrel cannot be loaded in a sub-interpreter: it is already loaded "
                            "by another interpreter of this process");
            return nullptr;
        }
        Py_INCREF(g_module);
        return g_module;
    }
    g_module = create_module();
    if (!g_module) return nullptr;
    g_owner_interpreter = interpreter;
    Py_INCREF(g_module);
    return g_module;
}
