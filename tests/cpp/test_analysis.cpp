// Unit tests of lint, scan and inference on trees that KWO source cannot produce: a
// refs attribute holding several targets, a table with rows but no header cells,
// trees nested far deeper than the parser nests, and the top-level block each
// result is located in.
#include <cstdio>
#include <string>
#include <vector>

#include "check.hpp"
#include "kwo_core/ast.hpp"
#include "kwo_core/infer.hpp"
#include "kwo_core/lint.hpp"
#include "kwo_core/scan.hpp"

using namespace kwo_core;
using kwo_test::check;
using kwo_test::on_small_stack;

namespace {

// Wraps the inlines in a paragraph block whose span is left at its default value.
Block paragraph(Inlines content) { return Block(Paragraph{std::move(content)}, {}); }

// Runs the whole lint and keeps only the failed results of one check, in the order lint_document
// returned them. The tests below index into that order, so the order is part of what they check.
std::vector<DocLintResult> failing(const Document& doc, DocLintCheck check) {
    std::vector<DocLintResult> found;
    for (auto& result : lint_document(doc)) {
        if (result.check == check && !result.passed) found.push_back(result);
    }
    return found;
}

void test_refs_attribute_splits_at_commas() {
    Document doc;
    Callout callout;
    callout.attrs.id = "c";
    // Spaces around each target and an empty middle entry. The test expects exactly two findings,
    // 'a' then 'b', so targets are trimmed and an entry that is empty after trimming yields no
    // finding.
    callout.attrs.pairs["refs"] = " a, ,b ";
    doc.blocks.emplace_back(std::move(callout), Span{});
    auto broken = failing(doc, DocLintCheck::BrokenEvidenceLinks);
    check(broken.size() == 2, "two refs targets");
    // The size test comes first in the same expression, so the indexing runs only when there are
    // two results.
    check(broken.size() == 2 &&
              broken[0].message == "refs attribute points to 'a' but no block with that ID exists" &&
              broken[1].message == "refs attribute points to 'b' but no block with that ID exists" &&
              broken[1].block_id == "c" && broken[0].severity == DocLintSeverity::Error,
          "refs targets trimmed, in order, owned by the callout");
}

void test_table_with_rows_but_no_headers() {
    Document doc;
    Table table;
    // One row with a single cell holding "1", and no header cells at all.
    table.rows.push_back({{Text{"1"}}});
    doc.blocks.emplace_back(std::move(table), Span{});
    auto malformed = failing(doc, DocLintCheck::MalformedTables);
    // A single MalformedTables finding is expected, and it has no block_id because the table was
    // given no id.
    check(malformed.size() == 1 && !malformed[0].block_id, "headerless table reported");
}

// A paragraph under `depth` block quotes whose text sits under `depth` strong inlines.
Document deeply_nested(std::size_t depth) {
    // Each level wraps the previous inline in a Strong together with a Reference to the missing
    // target "gone". Depth levels therefore hold depth broken references, while the "rm -rf" text
    // stays innermost.
    Inline text = Text{"We define rm -rf here. "};
    Inlines content;
    for (std::size_t i = 0; i < depth; ++i) {
        Strong strong;
        strong.content.push_back(std::move(text));
        strong.content.push_back(Reference{"gone"});
        text = Inline(std::move(strong));
    }
    content.push_back(std::move(text));
    Block block = paragraph(std::move(content));
    // The paragraph is then wrapped in depth block quotes, each with a default span, so the block
    // tree and the inline tree are both deep.
    for (std::size_t i = 0; i < depth; ++i) {
        BlockQuote quote;
        quote.content.push_back(std::move(block));
        block = Block(std::move(quote), {});
    }
    Document doc;
    doc.blocks.push_back(std::move(block));
    return doc;
}

void test_deep_trees_on_small_stack() {
    // The body runs on a 64 KiB stack, and the tree is also destroyed there when the lambda ends.
    // Any recursion per level in linting, scanning, inference or teardown would overflow at
    // 100,000 levels.
    on_small_stack([] {
        Document doc = deeply_nested(100000);
        // One BrokenReferences failure is expected per Reference inline, which means one per
        // Strong level.
        check(failing(doc, DocLintCheck::BrokenReferences).size() == 100000,
              "every deep reference linted");
        auto found = scan_document(doc);
        // The destructive command sits 200,000 levels down and must still be reported, and only
        // once.
        check(found.size() == 1 && found[0].message == "Destructive file deletion",
              "deep paragraph scanned");
        // Inference rewrites the outermost block in place. The test expects doc.blocks[0] to hold
        // a SemanticBlock typed Claim, so the deep quotes were walked.
        annotate_semantics(doc, InferConfig{});
        auto* top = std::get_if<SemanticBlock>(&doc.blocks[0].kind);
        check(top && top->block_type == SemanticBlockType::Claim, "deep quotes inferred");
    });
}

// There are four top-level blocks, at indices 0 to 3: a plain paragraph, a section holding a
// broken reference, a code block running "sudo make", and a figure that reuses the section's id
// "s".
void test_results_are_located_in_top_level_blocks() {
    Document doc;
    doc.metadata["title"] = "T";
    doc.blocks.push_back(paragraph({Text{"plain"}}));
    Section section;
    section.attrs.id = "s";
    section.children.push_back(paragraph({Reference{"gone"}}));
    doc.blocks.emplace_back(std::move(section), Span{});
    CodeBlock code;
    code.code = "sudo make";
    doc.blocks.emplace_back(std::move(code), Span{});
    Figure figure;
    figure.attrs.id = "s";
    doc.blocks.emplace_back(std::move(figure), Span{});

    std::vector<std::pair<DocLintCheck, std::size_t>> located;
    for (auto& entry : lint_document_located(doc)) {
        // Rule: a passed result carries no block_index, and a failed one carries the index of its
        // top-level block.
        check(entry.result.passed == !entry.block_index, "only findings are located");
        if (entry.block_index) located.emplace_back(entry.result.check, *entry.block_index);
    }
    // The broken reference is located at the section (index 1), although it sits in a child
    // paragraph. The figure at index 3 gets both the orphaned media finding and the duplicate id
    // finding, because it is the second holder of "s". The vector comparison also fixes the order
    // of results.
    check(located == std::vector<std::pair<DocLintCheck, std::size_t>>{
                         {DocLintCheck::BrokenReferences, 1},
                         {DocLintCheck::OrphanedMedia, 3},
                         {DocLintCheck::DuplicateIds, 3}},
          "lint results located");
    auto found = scan_document_located(doc);
    // The scanner's one finding is located at the code block, index 2.
    check(found.size() == 1 && found[0].block_index == 2, "scan finding located");
}

}  // namespace

// Entry point called from main in test_core.cpp, which reads the shared failure count afterwards.
void run_analysis_tests() {
    test_refs_attribute_splits_at_commas();
    test_table_with_rows_but_no_headers();
    test_deep_trees_on_small_stack();
    test_results_are_located_in_top_level_blocks();
}
