// C++ tests of the JSON IR reader's one-pass path for the writer's own form: it takes the
// written form of real documents, and on every text (cut short, changed at any byte,
// reordered, nested to the depth limit) the reader gives what the full reader gives.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "check.hpp"
#include "kwo_api/api.hpp"
#include "kwo_core/json_reader.hpp"
#include "kwo_core/json_writer.hpp"
#include "kwo_core/json_written_form.hpp"

namespace {

using namespace kwo_core;
using kwo_test::check;

// Reads an example from the source tree's examples folder, parses it and returns the writer's JSON
// for it, so the tests start from the exact form the one-pass path is built for. If parsing fails,
// the check is recorded and an empty string comes back, which the callers then feed to the readers
// like any other text.
std::string example_ir(const char* name) {
    std::ifstream file(std::string(VANTREL_SOURCE_DIR) + "/examples/" + name);
    std::stringstream text;
    text << file.rdbuf();
    auto doc = kwo_api::parse_document(text.str());
    check(doc.is_ok() && !doc.value().blocks.empty(), "example parses");
    return doc.is_ok() ? write_document_json(doc.value()) : std::string();
}

// The same answer from both readers: the same tree (compared as written) or the same message.
bool same_answer(std::string_view text) {
    // Runs both readers on the same text. Their results must agree on success or failure; failures
    // must carry equal errors, and successes are compared by writing both trees back out, so no
    // equality on Document is needed.
    auto fast = read_document_json(text);
    auto full = read_document_json_full(text);
    if (fast.is_ok() != full.is_ok()) return false;
    if (!fast.is_ok()) return fast.error() == full.error();
    return write_document_json(fast.value()) == write_document_json(full.value());
}

// The written form must pass twice: read_written_form accepts it and writing the tree back gives
// the same bytes, and the full reader reaches the same answer.
void test_written_form_is_read_in_one_pass() {
    for (const char* name : {"media-and-data.kwo", "deploy-service.kwo", "research-notes.kwo"}) {
        std::string ir = example_ir(name);
        Document doc;
        check(json::read_written_form(ir, doc) && write_document_json(doc) == ir,
              "written form: read in one pass, written back the same");
        check(same_answer(ir), "written form: the full reader agrees");
    }
}

// Each pass of the loop tries two texts: the prefix of length n, running from empty up to all but
// the last byte, and the whole text with byte n changed.
void test_every_cut_and_byte_change_answers_as_the_full_reader() {
    std::string ir = example_ir("media-and-data.kwo");
    bool all_same = true;
    // One change per byte, taking the changes in turn: a byte replaced or removed.
    static constexpr char kReplacements[] = {'x', '1', '"', '}', ' ', '\0'};
    for (std::size_t n = 0; n < ir.size(); ++n) {
        all_same &= same_answer(std::string_view(ir).substr(0, n));
        std::string changed = ir;
        // The change cycles with n: byte 0 becomes 'x', byte 1 becomes '1', and so on, until byte
        // 5 is removed; byte 6 starts the cycle again with 'x'.
        char replacement = kReplacements[n % std::size(kReplacements)];
        // A zero entry in the table stands for removal, so no NUL byte is ever written into the
        // text.
        if (replacement) changed[n] = replacement;
        else changed.erase(n, 1);
        all_same &= same_answer(changed);
    }
    check(all_same, "written form: cut or changed text answers as the full reader");
}

void test_other_forms_answer_as_the_full_reader() {
    // Every one_block text shares this span, so only the kind object differs between those cases.
    const char* span = R"("span": {"start": 0, "end": 3})";
    auto one_block = [&](const std::string& kind) {
        return R"({"metadata": {}, "blocks": [{"kind": )" + kind + ", " + span + "}]}";
    };
    // None of these texts keeps the writer's layout: member order is changed, members are unknown,
    // repeated or missing, a kind is an array, numbers take forms such as 01, 1.0, 1e2 or values
    // past 64 bits, or text, a comma or whitespace surrounds the document.
    const std::vector<std::string> texts = {
        one_block(R"({"content": [], "type": "Paragraph"})"),          // type last
        one_block(R"({"type": "Paragraph", "content": [], "x": 1})"),  // unknown member
        one_block(R"({"type": "Paragraph", "content": [], "content": []})"),
        one_block(R"({"type": "Paragraph"})"),
        one_block(R"(["Paragraph", []])"),
        one_block(R"({"type": "ThematicBreak", "extra": null})"),
        one_block(R"({"type": "Figure", "attrs": {"id": null, "pairs": {}}, "caption": null, "src": "a",
                     "meta": {"alt": null, "width": 1}})"),
        one_block(R"({"type": "Figure", "attrs": {"id": null, "pairs": {}}, "caption": null, "src": "a",
                     "meta": {"width": 5000000000}})"),
        one_block(R"({"type": "Audio", "attrs": {"id": null, "pairs": {}}, "caption": null, "src": "a",
                     "meta": {"height": 2, "width": 1, "duration": -1.5e1}})"),
        one_block(R"({"type": "CodeBlock", "lang": null, "attrs": {"pairs": {"a": "1", "a": "2"}, "id": "i"},
                     "code": "x"})"),
        R"({"blocks": [], "metadata": {"b": "1", "a": "2", "b": "3"}})",
        R"({"metadata": {}, "blocks": [{"kind": {"type": "HardBreak"}, "span": {"start": 0, "end": 1}}]})",
        R"({"metadata": {}, "blocks": [{"kind": {"type": "ThematicBreak"}, "span": {"start": 01, "end": 1}}]})",
        R"({"metadata": {}, "blocks": [{"kind": {"type": "ThematicBreak"}, "span": {"start": 1.0, "end": 1}}]})",
        R"({"metadata": {}, "blocks": [{"kind": {"type": "ThematicBreak"}, "span": {"start": 18446744073709551615, "end": 1}}]})",
        R"({"metadata": {}, "blocks": [{"kind": {"type": "ThematicBreak"}, "span": {"start": 0, "end": 1e2}}]})",
        R"({"metadata": {}, "blocks": []} x)",
        R"({"metadata": {}, "blocks": [],})",
        R"(  {"metadata":{},"blocks":[]}  )",
        R"({"metadata": {}, "blocks": [{"kind": {"type": "Paragraph", "content": [{"type": "Text", "text": "a\u00e9\ud83d\ude00"},
           {"type": "Link", "text": [{"type": "SoftBreak"}], "url": "u"}, {"type": "Text"}]}, "span": {"start": 0, "end": 1}}]})",
    };
    bool all_same = true;
    // Every text is tried even after one differs; the &= keeps a single failure visible.
    for (const std::string& text : texts) all_same &= same_answer(text);
    check(all_same, "other forms answer as the full reader");
}

// Quotes nested around the depth limits: each level is four levels of JSON, of which
// the one-pass path counts four and the full reader three.
void test_depth_limit_answers_as_the_full_reader() {
    bool all_same = true;
    int read = 0;
    // This tries seventeen nestings, from 29 to 45 quotes deep.
    for (int levels = 29; levels <= 45; ++levels) {
        std::string text = R"({"metadata": {}, "blocks": )";
        // Each level opens an array, a block and its kind, and puts the next level in the kind's
        // content.
        for (int i = 0; i < levels; ++i) text += R"([{"kind": {"type": "BlockQuote", "content": )";
        // The innermost quote holds an empty content array, so the depth comes from the quotes
        // alone.
        text += "[]";
        // Each closing step ends a kind, gives its block a span and closes the array.
        for (int i = 0; i < levels; ++i) text += R"(}, "span": {"start": 0, "end": 0}}])";
        text += "}";
        all_same &= same_answer(text);
        read += read_document_json(text).is_ok();
    }
    check(all_same, "nesting around the depth limit answers as the full reader");
    // Requiring 0 < read < 17 means at least one depth reads and at least one fails, which puts
    // the limit between 29 and 45.
    check(read > 0 && read < 17, "nesting: the limit falls inside the levels tried");
}

}  // namespace

void run_json_written_form_tests() {
    test_written_form_is_read_in_one_pass();
    test_every_cut_and_byte_change_answers_as_the_full_reader();
    test_other_forms_answer_as_the_full_reader();
    test_depth_limit_answers_as_the_full_reader();
}
