#pragma once
// The library's operations, one per user-facing action. The Python module and the
// `kwo` tool call these and only format arguments and results.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "error.hpp"
#include "formats.hpp"
#include "kwo_core/ast.hpp"

namespace kwo_api {

// ---- steps shared by the operations ----------------------------------------------

// The document of KWO source, or the "Parse error: ..." error.
Result<kwo_core::Document> parse_document(std::string_view source);
// The first top-level @skill block, or "No @skill block found".
Result<const kwo_core::Block*> find_skill(const kwo_core::Document& doc);
// The document of JSON IR text, or "Invalid JSON IR: ...".
Result<kwo_core::Document> read_json_ir(std::string_view json);

// ---- operations on source text ---------------------------------------------------

Result<std::string> parse(std::string_view source);  // JSON IR
// Parses, then renders; the format is looked up after the source parsed.
Result<std::string> compile(std::string_view source, std::string_view format);
Result<std::string> compile(std::string_view source, const Format& format);
// Reads JSON IR, then renders; the format is looked up after the JSON was read.
Result<std::string> render(std::string_view json, std::string_view format);
Result<std::string> render(std::string_view json, const Format& format);

// JSON IR of a document (Markdown, HTML) or of the skill block (SKILL.md).
std::string import_as(ImportKind kind, std::string_view source, bool strip_chrome = false);
// The imported document; a SKILL.md import is a document holding its skill block.
kwo_core::Document import_document(ImportKind kind, std::string_view source, bool strip_chrome = false);

// The document a named file holds, told by its name: *.json is JSON IR, the names
// import_format_of_file knows are imported, anything else is KWO source.
Result<kwo_core::Document> read_named(std::string_view file_name, std::string_view text);

// KWO source in the canonical layout of the KWO writer (`kwo fmt`).
Result<std::string> format_source(std::string_view source);

// The main content of an HTML page with the page's metadata: as JSON IR, or
// rendered in a format.
std::string extract(std::string_view html);
std::string extract(std::string_view html, const Format& format);

Result<std::string> lint(std::string_view source);  // the JSON report
Result<std::string> scan(std::string_view source);  // the JSON report
Result<std::string> infer(std::string_view source, double min_confidence);  // enriched JSON IR

// The same operations on a document already read (KWO, JSON IR or an import).
std::string infer(kwo_core::Document doc, double min_confidence);
Result<std::string> hash_skill(const kwo_core::Document& doc);
Result<std::string> export_skill_md(const kwo_core::Document& doc);
Result<std::string> sign_skill(const kwo_core::Document& doc, std::string_view private_key_b64);
Result<bool> verify_skill(const kwo_core::Document& doc, std::string_view signature_b64,
                          std::string_view public_key_b64);

Result<std::string> hash_skill(std::string_view source);
Result<std::string> export_skill_md(std::string_view source);
// A Key error when the private key is unusable.
Result<std::string> sign_skill(std::string_view source, std::string_view private_key_b64);
// A Key error when the signature or the public key cannot be decoded.
Result<bool> verify_skill(std::string_view source, std::string_view signature_b64,
                          std::string_view public_key_b64);
// (private, public), Base64; the caller wipes the private key with wipe_secret once
// it has been handed on.
std::pair<std::string, std::string> generate_keypair();
void wipe_secret(std::string& text);

// The security audit's JSON report of text in an audit format ("kwo", "skill-md",
// "markdown", "html", "json"); an UnknownFormat error naming the valid ones otherwise.
Result<std::string> audit(std::string_view text, std::string_view format);

// Legacy v1 source (`@end`) rewritten to v2; v2 source comes back unchanged.
std::string migrate_syntax(std::string_view source);

// ---- check and the editor (editor.cpp) ---------------------------------------------

// The JSON array of check findings. `format` is kwo, skill-md, markdown, html or json
// (UnknownFormat names the valid ones); with `path`, the kwo.toml or pyproject.toml
// found above it applies (Config error when it is unusable).
Result<std::string> check(std::string_view text, std::string_view format,
                          const std::optional<std::string>& path);
// The editor outline of KWO source: symbols, declared ids, references (compact JSON).
std::string outline(std::string_view source);
// The outline's symbol tree as the editor protocol's DocumentSymbol array, columns
// counted in `encoding` ("utf-8", "utf-16" or "utf-32").
Result<std::string> document_symbols(std::string_view source, std::string_view encoding);

}  // namespace kwo_api
