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
#include "kwo_core/ast.hpp"
#include "kwo_core/chunk_arena.hpp"
#include "kwo_markdown/emitter.hpp"
#include "kwo_markdown/import_nesting.hpp"
#include "kwo_markdown/import_tables.hpp"
#include "kwo_markdown/importer.hpp"
#include "kwo_core/json_writer.hpp"
#include "kwo_markdown/parser_arena.hpp"

using namespace kwo_core;
using kwo_test::check;
using kwo_test::check_eq;
using kwo_test::on_small_stack;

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
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        streams_as_it_imports(text.str(), entry.path().string());
    }
}

}  // namespace

void run_markdown_tests() {
    streamed_import_matches_the_tree();
    spare_chunks_are_reused();
    parser_arena_blocks();
    on_small_stack(deep_trees, 512 * 1024);
    caps_at_their_edges();
}
