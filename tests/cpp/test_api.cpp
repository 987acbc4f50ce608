// Unit tests of the library facade: which error each operation reports and in which
// order its steps fail, and the format tables the adapters rely on.
#include <string>

#include "check.hpp"
#include "kwo_api/api.hpp"
#include "kwo_api/streamed.hpp"

using kwo_test::check;
using kwo_test::check_eq;

namespace {

// Source the parser rejects with a Parse error; the tests use it as legacy v1 source.
constexpr std::string_view kLegacy = "@skill: x\n@end\n";
// A minimal skill block with a name attribute, for operations that must find a skill before doing
// anything else.
constexpr std::string_view kSkill = "@skill[name=a]: A\nDo it.\n";

// True only for a failed result whose error has the given kind and whose message starts with
// prefix. An empty prefix accepts any message, so only the kind is checked.
template <class T>
bool fails_with(const kwo_api::Result<T>& result, kwo_api::ErrorKind kind, std::string_view prefix) {
    return !result.is_ok() && result.error().kind == kind &&
           std::string_view(result.error().message).starts_with(prefix);
}

void test_errors_and_their_order() {
    using kwo_api::ErrorKind;
    // The Parse message embeds the error-list text whose exact form test_error_list_text checks.
    check(fails_with(kwo_api::parse(kLegacy), ErrorKind::Parse, "Parse error: [ParseError {"),
          "parse error");
    // Both the source and the format name are bad here. Getting Parse rather than UnknownFormat
    // shows that parsing runs before the format lookup.
    check(fails_with(kwo_api::compile(kLegacy, "nope"), ErrorKind::Parse, "Parse error: "),
          "compile parses before it looks up the format");
    check(fails_with(kwo_api::compile("x", "nope"), ErrorKind::UnknownFormat, "Unknown format: nope"),
          "unknown format");
    // "html" is found in test_format_tables, but "HTML" fails here, so format lookup compares
    // names exactly.
    check(fails_with(kwo_api::compile("x", "HTML"), ErrorKind::UnknownFormat, "Unknown format: HTML"),
          "format names are case-sensitive");
    // "{" is not valid JSON and "nope" is not a format. InvalidJson means the IR is read first.
    check(fails_with(kwo_api::render("{", "nope"), ErrorKind::InvalidJson, "Invalid JSON IR: "),
          "render reads the JSON before it looks up the format");
    check(fails_with(kwo_api::hash_skill("plain text"), ErrorKind::NoSkill, "No @skill block found"),
          "no skill");
    // kLegacy has no valid skill, yet the error is Parse and not NoSkill, so hashing parses before
    // it looks for the skill.
    check(fails_with(kwo_api::hash_skill(kLegacy), ErrorKind::Parse, "Parse error: "),
          "hash parses first");
    check(fails_with(kwo_api::sign_skill(kSkill, "not a key"), ErrorKind::Key, ""),
          "a bad private key is a key error");
    // The source has no skill and the key is bad. NoSkill fixes the order: the skill is looked up,
    // then the key is read.
    check(fails_with(kwo_api::sign_skill("plain", "not a key"), ErrorKind::NoSkill, ""),
          "the skill is looked up before the key is read");
    // "AAAA" is passed as both signature and public key. Only the error kind is checked, not the
    // message.
    check(fails_with(kwo_api::verify_skill(kSkill, "AAAA", "AAAA"), ErrorKind::Key, ""),
          "a malformed public key is a key error");
}

void test_operations_agree() {
    auto parsed = kwo_api::parse(kSkill);
    auto as_json = kwo_api::compile(kSkill, "json");
    // Compiling to "json" must produce exactly the text that parse produces.
    check(parsed.is_ok() && as_json.is_ok() && parsed.value() == as_json.value(),
          "compile to json is parse");
    // render takes JSON IR text and a Format. Its output must equal compile with "md", so the
    // "markdown" and "md" names give the same rendering.
    auto rendered = kwo_api::render(parsed.value(), *kwo_api::find_format("markdown"));
    auto compiled = kwo_api::compile(kSkill, "md");
    check(rendered.is_ok() && compiled.is_ok() && rendered.value() == compiled.value(),
          "render of the JSON IR is compile");
    // A fresh keypair on each run. If signing fails, verdict becomes ok(false), so the check fails
    // instead of reading the value of an error.
    auto [private_key, public_key] = kwo_api::generate_keypair();
    auto signature = kwo_api::sign_skill(kSkill, private_key);
    auto verdict = signature.is_ok() ? kwo_api::verify_skill(kSkill, signature.value(), public_key)
                                     : kwo_api::Result<bool>::ok(false);
    check(verdict.is_ok() && verdict.value(), "a signature verifies");
}

void test_format_tables() {
    // find_format returns a pointer into the same table, so the identity test shows each name maps
    // to its own entry. Two entries sharing a name would make the later one fail.
    for (const kwo_api::Format& f : kwo_api::all_formats())
        check(kwo_api::find_format(f.name) == &f, "each format is found by its name");
    check_eq(std::string(kwo_api::find_format("html")->extension), ".html", "html extension");
    check_eq(std::string(kwo_api::find_format("md")->extension), ".md", "md extension");
    check_eq(std::string(kwo_api::find_format("lml-moderate")->extension), ".lml", "lml extension");
    check_eq(std::string(kwo_api::find_format("json")->extension), ".json", "json extension");
    check_eq(std::string(kwo_api::find_format("commonmark")->extension), ".md", "commonmark extension");
    check_eq(std::string(kwo_api::find_format("skill-md")->extension), ".md", "skill-md extension");
    check_eq(std::string(kwo_api::find_format("kwo")->extension), ".kwo", "kwo extension");
    using kwo_api::ImportKind;
    // Maps a file name to the name of its import format, or "-" when the name matches none.
    const auto kind_of = [](std::string_view name) {
        const kwo_api::ImportFormat* f = kwo_api::import_format_of_file(name);
        return f ? std::string(f->name) : std::string("-");
    };
    // Only the exact name "SKILL.md" selects skill-md; "skill.md" in lower case falls back to
    // markdown.
    check_eq(kind_of("SKILL.md"), "skill-md", "SKILL.md");
    check_eq(kind_of("skill.md"), "markdown", "other .md names");
    check_eq(kind_of("notes.markdown"), "markdown", ".markdown");
    check_eq(kind_of("page.htm"), "html", ".htm");
    check_eq(kind_of("page.txt"), "-", "unknown kind");
    check(kwo_api::find_import_format("skill-md")->kind == ImportKind::SkillMd, "skill-md by name");
    check(kwo_api::find_import_format("pdf") == nullptr, "unknown import format");
}

// A named file is read by its name: JSON IR, an import, or KWO source.
void test_named_files_and_formatting() {
    using kwo_api::ErrorKind;
    // A name ending in .json is read as JSON IR, and "{}" is rejected as IR.
    check(fails_with(kwo_api::read_named("x.json", "{}"), ErrorKind::InvalidJson, "Invalid JSON IR: "),
          "*.json is JSON IR");
    // Any other name, such as x.kwo, is parsed as KWO source, so the legacy text fails with Parse.
    check(fails_with(kwo_api::read_named("x.kwo", kLegacy), ErrorKind::Parse, "Parse error: "),
          "other names are KWO source");
    // The SKILL.md import turns the heading and its steps into one block, and find_skill finds it.
    auto skill = kwo_api::read_named("SKILL.md", "# Deploy\n\n## Steps\n1. Build\n");
    check(skill.is_ok() && skill.value().blocks.size() == 1 && kwo_api::find_skill(skill.value()).is_ok(),
          "SKILL.md is a document holding its skill block");
    auto hashed = kwo_api::hash_skill(skill.value());
    // The imported document is rendered back to KWO source and hashed. Both hashes must match, so
    // the skill hash depends on the skill itself and not on where it was read from.
    auto from_kwo = kwo_api::hash_skill(std::string_view(kwo_api::find_format("kwo")->render(skill.value())));
    check(hashed.is_ok() && from_kwo.is_ok() && hashed.value() == from_kwo.value(),
          "the skill hashes the same as its KWO");
    // format_source joins the lines of a paragraph with single spaces and ends with a newline.
    check_eq(kwo_api::format_source("b\na\n").value(), std::string("b a\n"), "fmt joins paragraph lines");
    check(fails_with(kwo_api::format_source(kLegacy), ErrorKind::Parse, "Parse error: "), "fmt of v1 source");
}

}  // namespace

// parse's JSON written block by block into a std::string is parse's text; on the
// legacy error nothing is written.
void test_parse_streamed_into_a_string() {
    // Three sources: the skill, a metadata title with a two-byte character followed by a heading,
    // a paragraph and a list, and an empty source.
    for (std::string_view source : {kSkill, std::string_view("#title: caf\xc3\xa9\n\n# A\n\nx\n\n- y\n"),
                                    std::string_view("")}) {
        std::string out;
        // The StringTarget writes into out. finish_string must be called with the write's result
        // before out holds the complete text that is compared.
        kwo_api::StringTarget target(out);
        auto written = kwo_api::parse_json_to(source, target);
        check(written.is_ok(), "streamed parse");
        if (!written.is_ok()) continue;
        target.finish_string(written.value());
        check_eq(out, kwo_api::parse(source).value(), "streamed parse text");
    }
    std::string out;
    kwo_api::StringTarget target(out);
    // On legacy source the error is raised before any byte is written, so out stays empty.
    check(fails_with(kwo_api::parse_json_to(kLegacy, target), kwo_api::ErrorKind::Parse, "Parse error: [ParseError {") &&
              out.empty(),
          "legacy error before anything is written");
}

void run_api_tests() {
    test_parse_streamed_into_a_string();
    test_errors_and_their_order();
    test_operations_agree();
    test_format_tables();
    test_named_files_and_formatting();
}
