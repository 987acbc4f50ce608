// Markdown rendering of trees nested deeper than any parser or JSON IR produces: the
// renderer keeps every level's structure and stays within a small thread stack.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check.hpp"
#include "kwo_api/streamed.hpp"
#include "kwo_core/ast.hpp"
#include "kwo_core/chunk_arena.hpp"
#include "kwo_markdown/emitter.hpp"
#include "kwo_markdown/import_nesting.hpp"
#include "kwo_markdown/import_tables.hpp"
#include "kwo_markdown/importer.hpp"
#include "kwo_core/json_writer.hpp"
#include "kwo_markdown/parser_arena.hpp"
#include "tight_target.hpp"

using namespace kwo_core;
using kwo_test::check;
using kwo_test::check_eq;
using kwo_test::on_small_stack;
using kwo_core::StreamedJson;
using kwo_core::TextForm;

namespace {

template <class Wrap>
Document nested(int depth, Wrap wrap) {
    Block node(Paragraph{{Text{"x"}}}, {});
    for (int i = 0; i < depth; ++i) node = Block(wrap(std::move(node)), {});
    Document doc;
    doc.blocks.push_back(std::move(node));
    return doc;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::size_t longest_run(const std::string& text, char c) {
    std::size_t best = 0, run = 0;
    for (char ch : text) {
        run = ch == c ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

void deep_trees() {
    std::string quotes = kwo_markdown::render_markdown(nested(2000, [](Block b) {
        BlockQuote q;
        q.content.push_back(std::move(b));
        return BlockKind(std::move(q));
    }));
    std::string want;
    for (int i = 0; i < 2000; ++i) want += "> ";
    check(quotes == want + "x\n", "every quote level keeps its prefix");

    std::string sections = kwo_markdown::render_markdown(nested(2000, [](Block b) {
        Section s;
        s.children.push_back(std::move(b));
        return BlockKind(std::move(s));
    }));
    check(count(sections, "# \n") == 2000 && sections.ends_with("\n\nx\n"), "every section kept");
    check(longest_run(sections, '#') == 2001, "headings deepen with every section");

    std::string lists = kwo_markdown::render_markdown(nested(2000, [](Block b) {
        List l;
        l.items.emplace_back();
        l.items.back().children.push_back(std::move(b));
        return BlockKind(std::move(l));
    }));
    check(count(lists, "- \n") == 2000 && lists.ends_with("\n" + std::string(4000, ' ') + "x\n"),
          "every list item kept, each indented under the one before");
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string repeat(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

// Lines just inside and just past each cap: a line is rewritten exactly when it reaches
// a cap, wherever it stands in the text.
void caps_at_their_edges() {
    using kwo_markdown::importer::cap_container_markers;
    using kwo_markdown::importer::cap_table_columns;
    struct Case {
        std::string line, want;
    };
    const Case markers[] = {
        {repeat(">", 32) + " x", repeat(">", 32) + " x"},
        {repeat(">", 33) + " x", repeat(">", 32) + "\\> x"},
        {repeat("1. ", 32) + "x", repeat("1. ", 32) + "x"},
        {repeat("1. ", 33) + "x", repeat("1. ", 32) + "1\\. x"},
        {repeat("\t", 31) + "- x", repeat("\t", 31) + "- x"},
        {repeat("\t", 32) + "- x", repeat("\t", 32) + "\\- x"},
        {std::string(127, ' ') + "* x", std::string(127, ' ') + "* x"},
        {std::string(128, ' ') + "* x", std::string(128, ' ') + "\\* x"},
        {repeat("- ", 40), repeat("- ", 40)},  // a thematic break
    };
    for (const Case& c : markers) {
        // Lines before of every length up to two blocks of sixteen, of text or of blanks (a
        // run of the marker characters that a line feed breaks).
        for (std::size_t pad = 0; pad < 34; ++pad) {
            for (char fill : {'x', ' '}) {
                const std::string around = pad ? std::string(pad - 1, fill) + "\n" : std::string();
                std::string capped;
                std::string source = around + c.line + "\n" + around;
                check_eq(std::string(cap_container_markers(source, capped)), around + c.want + "\n" + around,
                         "container markers capped at their edge");
            }
        }
        // Not at the start of a line: the line opens with text, so it is no list or quote.
        std::string capped;
        const std::string inside = "x" + c.line + "\n";
        check_eq(std::string(cap_container_markers(inside, capped)), inside, "markers after text are kept");
    }
    const std::string row128 = "|" + repeat(" a |", 128), row129 = "|" + repeat(" a |", 129);
    // The 129th cell joins the 128th, its pipe escaped.
    const std::string capped129 = "|" + repeat(" a |", 127) + " a \\| a |";
    const std::string delim128 = "|" + repeat("---|", 128), delim129 = "|" + repeat("---|", 129);
    const Case tables[] = {
        {row128 + "\n" + delim128 + "\n" + row128, row128 + "\n" + delim128 + "\n" + row128},
        {row129 + "\n" + delim129 + "\n" + row129,
         capped129 + "\n" + delim128 + "\n" + capped129},
        {"text " + repeat("|", 200), "text " + repeat("|", 200)},  // no table
    };
    for (const Case& c : tables) {
        std::string capped;
        check_eq(std::string(cap_table_columns(c.line + "\n", capped)), c.want + "\n",
                 "table rows capped at their edge");
    }
}

// Blocks keep their bytes through every kind of growth: in place at the end of a
// chunk, moved out of a shared chunk, and grown within a chunk of their own.
void parser_arena_blocks() {
    using kwo_markdown::importer::ArenaScope;
    using kwo_markdown::importer::ParserArena;
    ParserArena arena(0);
    ArenaScope scope(arena);
    cmark_mem* mem = ParserArena::hooks();
    auto* zeroed = static_cast<unsigned char*>(mem->calloc(100, 1));
    bool all_zero = true;
    for (int i = 0; i < 100; ++i) all_zero &= zeroed[i] == 0;
    check(all_zero, "calloc gives zeroed memory");

    const std::string text = "a growing buffer";
    char* grown = static_cast<char*>(mem->calloc(1, text.size()));
    std::memcpy(grown, text.data(), text.size());
    for (std::size_t size : {64u, 512u, 3000u, 100000u, 400000u, 48u}) {
        grown = static_cast<char*>(mem->realloc(grown, size));
        check(std::string(grown, text.size()) == text, "a block keeps its bytes as it grows");
        std::memset(grown + text.size(), 'x', size - text.size());
    }
    void* other = mem->calloc(1, 32);
    mem->free(grown);
    mem->free(other);
    void* reused = mem->calloc(1, 32);
    check(reused == other, "the latest block given back is cut again");
    mem->free(zeroed);
}

// Chunks of the largest size outlive their arena on the thread and the next arena cuts
// from them again; what the parser's calloc gives from such a chunk is zeroed all the same.
void spare_chunks_are_reused() {
    constexpr std::size_t kHuge = std::size_t{1} << 30;  // the arena starts at its largest chunks
    void* first;
    {
        kwo_core::ChunkArena arena(kHuge);
        first = arena.allocate(1000);
        std::memset(first, 0xAB, 1000);
    }
    // What malloc would give for the chunk had it been handed back.
    void* other = std::malloc(4 * kwo_core::ChunkArena::kLargeBlock);
    {
        kwo_core::ChunkArena arena(kHuge);
        check(arena.allocate(1000) == first, "the next arena cuts from the spare chunk");
    }
    std::free(other);
    using kwo_markdown::importer::ArenaScope;
    using kwo_markdown::importer::ParserArena;
    ParserArena parser_arena(kHuge);
    ArenaScope scope(parser_arena);
    auto* zeroed = static_cast<unsigned char*>(ParserArena::hooks()->calloc(1000, 1));
    bool all_zero = true;
    for (int i = 0; i < 1000; ++i) all_zero &= zeroed[i] == 0;
    check(all_zero, "calloc from a reused chunk gives zeroed memory");
}

// Rebuilds the document from what the streaming import hands over, checking the order.
class CollectingSink final : public kwo_parser::DocumentSink {
public:
    void header(const StringMap& metadata) override {
        check(headers == 0 && doc.blocks.empty(), "one header, before every block");
        ++headers;
        doc.metadata = metadata;
    }
    void block(const Block& block) override {
        check(headers == 1, "no block before the header");
        doc.blocks.push_back(block);
    }

    Document doc;
    int headers = 0;
};

void streams_as_it_imports(const std::string& text, const std::string& label) {
    CollectingSink sink;
    kwo_markdown::import_markdown_to(text, sink);
    check(sink.headers == 1, "the header is handed over once");
    bool same = write_document_json(sink.doc) == write_document_json(kwo_markdown::import_markdown(text));
    if (!same) std::fprintf(stderr, "streamed import differs: %s\n", label.c_str());
    check(same, "the streamed blocks and header are the imported document");
}

// The title is taken from a leading level-1 heading only while no block precedes it, so
// the header can only be handed over once the first block is final.
void streamed_import_matches_the_tree() {
    const char* cases[] = {
        "",
        "# Title\n\ntext\n",
        "#\n\n# Later\n",
        "<!-- c -->\n\n# After a comment\n\npara\n",
        "<div>x</div>\n\n# After html\n",
        "para\n\n# Not a title\n",
        "---\n\n# After a break\n",
        "> # Quoted\n\n# Top\n",
        "- a\n- b\n\n  c\n\n| h | i |\n|---|---|\n| 1 | 2 |\n\n```py\ncode\n```\n",
        "*em <b>bold</b>* [link](u) ![img](s \"t\")\n<div>\n\n**x**\n\n</div>\n",
    };
    for (const char* text : cases) streams_as_it_imports(text, text);
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "> - ";
    streams_as_it_imports(deep + "x\n\n# T\n", "deep nesting");

    namespace fs = std::filesystem;
    const fs::path corpus = fs::path("..") / "shared" / "corpus" / "markdown";
    if (!fs::is_directory(corpus)) {
        std::fprintf(stderr, "note: no corpus at %s; its files were not streamed\n", corpus.c_str());
        return;
    }
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        streams_as_it_imports(read_file(entry.path()), entry.path().string());
    }
}

// A form too narrow for the widest character stops the writer at the first character
// too wide, telling a wider range; otherwise the units are the characters of the UTF-8 text.
template <class Unit>
void units_match(const std::string& text, TextForm form, const std::vector<std::uint32_t>& want,
                 std::uint32_t widest, const std::string& label) {
    kwo_test::TightTarget<Unit> target(form);
    StreamedJson written = kwo_markdown::import_markdown_json(text, target);
    const std::uint32_t room = form == TextForm::Ascii ? 0x7F : form == TextForm::Latin1 ? 0xFF
                             : form == TextForm::Ucs2  ? 0xFFFF : 0x10FFFF;
    bool ok = widest > room ? written.too_wide && written.max_char > room
                            : !written.too_wide && target.characters(written) == want;
    if (!ok) std::fprintf(stderr, "JSON in units of form %d: %s\n", static_cast<int>(form), label.c_str());
    check(ok, "the JSON in units is the document's, or stops at a character too wide");
}

// The JSON written straight from the parser's tree is the imported document's, in UTF-8
// and in units of every width.
void json_matches_the_tree(const std::string& text, const std::string& label) {
    const std::string want = write_document_json(kwo_markdown::import_markdown(text));
    std::string got;
    kwo_api::StringTarget target(got);
    StreamedJson written = kwo_markdown::import_markdown_json(text, target);
    target.finish_string(written);
    if (got != want) std::fprintf(stderr, "JSON from the parser's tree differs: %s\n", label.c_str());
    check(got == want, "the JSON from the parser's tree is the imported document's");
    const std::vector<std::uint32_t> chars = kwo_test::code_points(want);
    std::uint32_t widest = 0;
    for (std::uint32_t c : chars) widest = std::max(widest, c);
    units_match<char>(text, TextForm::Ascii, chars, widest, label);
    units_match<std::uint8_t>(text, TextForm::Latin1, chars, widest, label);
    units_match<std::uint16_t>(text, TextForm::Ucs2, chars, widest, label);
    units_match<std::uint32_t>(text, TextForm::Ucs4, chars, widest, label);
}

// The examples of a CommonMark or GFM reference text: the text between each example fence and its ".",
// with "\u2192" standing for a tab.
std::vector<std::string> fenced_examples(const std::string& reference) {
    const std::string fence = std::string(32, '`') + " example";
    std::vector<std::string> found;
    std::istringstream lines(reference);
    std::string line, body;
    bool in_example = false;
    while (std::getline(lines, line)) {
        if (!in_example) {
            in_example = line.starts_with(fence);
            body.clear();
        } else if (line == ".") {
            for (std::size_t at; (at = body.find("\u2192")) != std::string::npos;) body.replace(at, 3, "\t");
            found.push_back(body);
            in_example = false;
        } else {
            body += line + "\n";
        }
    }
    return found;
}

std::string nested_strong(int depth) {
    return repeat("**a ", depth) + "x" + repeat(" a**", depth);
}

// Every rule of the importer, each where it meets the others.
void json_from_the_tree_keeps_every_rule() {
    const std::string cases[] = {
        "",
        "# Title\n\ntext\n",
        "#\n\n# Later\n",
        "<!-- c -->\n\n<!-- d -->\n# After comments\n\npara\n",
        "<div>x</div>\n\n# After html\n",
        "<script>x</script>\n\n# After a script\n",
        "para\n\n# Not a title\n",
        "---\n\n# After a break\n",
        "## Level two\n\n# Not a title either\n",
        "# \n\n# Empty first\n",
        "Setext\n===\n\n# b\n",
        "# ![alt *em* `code`](u) and <br> text\n",
        "# <img src=\"i.png\" alt=\"only an image\">\n",
        "> # Quoted\n\n# Top\n",
        // lists: tight and loose, several paragraphs, nested lists, HTML blocks in items
        "- a\n- b\n\n  c\n",
        "- a\n  - b\n    c\n  - d\n- e\n",
        "1. a\n2. b\n\n   c\n\n   d\n3. e\n",
        "- a\n\n  ```\n  code\n  ```\n- b\n  <div>html</div>\n- c\n  ***\n",
        "- # heading\n  text\n- > quote\n  > more\n",
        "- a *b\n- c* d\n",
        "- a <em>b\n- c</em> d\n",
        "* x\n\n  para <b>bold</b>\n\n  * y\n\n    z\n",
        // tables
        "| a | b |\n|---|---|\n| c | d |\n| e |\n",
        "| *a* | <b>b</b> |\n|:--|--:|\n| `c` | [d](u) ![e](f) |\n",
        "- | a |\n  |---|\n  | b |\n",
        "| a |\n|---|\n",
        // inline HTML: open, close, insert, unbalanced, across containers
        "a <em>b <strong>c</strong> d</em> e\n",
        "a </b> b <b> c\n",
        "*a <b>b* c</b> d\n",
        "a <a href=\"https://x.org/?q=1&r=2\">b</a> c <a href=\"javascript:x\">d</a>\n",
        "<i>a\n\nb</i>\n",
        "a <br> b <img src=\"x.png\" alt=\"y\"> c <span>d</span> e <sup>1</sup>\n",
        "[a <b>b</b>](u) ![a <b>b</b> <br>](s)\n",
        // images with nested markup
        "![a *b* **c** ![d](e) `f` [g](h)\nnext](u \"title\")\n",
        "[![img](s)](u)\n",
        // HTML blocks
        "<div>\n\n**x**\n\n</div>\n",
        "<table><tr><td>cell</td></tr></table>\n\ntext\n",
        "<details><summary>s</summary>\nbody text\n</details>\n",
        "<!-- only a comment -->\n",
        // code
        "```py\ncode <b>\n```\n\n    indented\n\n```\n```\n",
        "``` caf\u00e9 \"x\"\n\u00e9\n```\n",
        // characters of every width, as text and as references
        "caf\u00e9 \u0101 \U0001F600 &#x1F600; &#233; &#x100; &amp; \"q\" \\ \t tab\n",
        "&#x1F600;\n",
        "&#xE9;\n",
        "a\\\nb  \nc\n",
        // the mend: a container opened by a tag holds a flattened one
        repeat("<em>", 15) + "a <b>c *x* d</b> e\n",
        "- " + repeat("<em>", 15) + "a <b>c *x* d</b> e\n- two\n\nthree\n",
    };
    for (const std::string& text : cases) json_matches_the_tree(text, text);

    // Nesting past both caps, and far past them.
    for (int depth : {15, 16, 17, 40}) {
        const std::string label = "depth " + std::to_string(depth);
        json_matches_the_tree(repeat("> ", depth) + "x\n\n# T\n", label + " quotes");
        json_matches_the_tree(repeat("- ", depth) + "x\n", label + " lists");
        json_matches_the_tree(repeat("> - ", depth) + "x\n  y\n", label + " quotes and lists");
        json_matches_the_tree(nested_strong(depth) + "\n", label + " strong");
        json_matches_the_tree(repeat("<b>", depth) + "x" + repeat("</b>", depth) + " y\n", label + " tags");
        json_matches_the_tree(repeat("<em>", depth) + "*a [b](u) <b>c</b>* d\n", label + " tags and emphasis");
        json_matches_the_tree("![" + nested_strong(depth) + "](u)\n", label + " strong in an image");
        json_matches_the_tree("- " + nested_strong(depth) + "\n\n  " + nested_strong(depth) + "\n- b\n",
                              label + " strong in a loose item");
    }
    json_matches_the_tree(repeat("> - ", 300) + "x\n\n# T\n", "deep nesting");

    namespace fs = std::filesystem;
    const fs::path corpus = fs::path("..") / "shared" / "corpus";
    if (!fs::is_directory(corpus)) {
        std::fprintf(stderr, "note: no corpus at %s; its Markdown was not imported\n", corpus.c_str());
        return;
    }
    std::size_t files = 0, examples = 0;
    for (const char* folder : {"markdown", "skill-md", "skill-md-adversarial"}) {
        for (const auto& entry : fs::recursive_directory_iterator(corpus / folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string text = read_file(entry.path());
            json_matches_the_tree(text, entry.path().string());
            ++files;
            if (entry.path().extension() != ".txt") continue;
            for (const std::string& example : fenced_examples(text)) {
                json_matches_the_tree(example, entry.path().filename().string() + " example: " + example);
                ++examples;
            }
        }
    }
    check(files >= 10 && examples >= 600, "the corpus Markdown and the CommonMark and GFM examples were imported");
}

}  // namespace

void run_markdown_tests() {
    json_from_the_tree_keeps_every_rule();
    streamed_import_matches_the_tree();
    spare_chunks_are_reused();
    parser_arena_blocks();
    on_small_stack(deep_trees, 512 * 1024);
    caps_at_their_edges();
}
