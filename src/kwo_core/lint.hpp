#pragma once
// Structural lint of a document: ten checks over claims, evidence, references, media,
// ids, sections, metadata, footnotes, tables and defined terms.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast.hpp"

namespace kwo_core {

enum class DocLintCheck {
    ClaimsWithoutEvidence,
    BrokenReferences,
    BrokenEvidenceLinks,
    OrphanedMedia,
    DuplicateIds,
    EmptySections,
    MissingMetadata,
    EmptyFootnotes,
    MalformedTables,
    UndefinedTerms,
    OrphanedChunks,       // no check produces the last three
    MissingContinuation,
    DependencyCycle,
};

enum class DocLintSeverity { Error, Warning };

struct DocLintResult {
    DocLintCheck check = DocLintCheck::ClaimsWithoutEvidence;
    bool passed = true;
    DocLintSeverity severity = DocLintSeverity::Warning;
    std::string message;
    std::optional<std::string> block_id;
};

// A result with the index of the top-level block that holds what it reports; none for
// passed results and for findings about the whole document.
struct LocatedLintResult {
    DocLintResult result;
    std::optional<std::size_t> block_index;
    const Block* block = nullptr;  // the block itself, at any depth
};

std::string_view doc_lint_check_name(DocLintCheck check);
std::string_view doc_lint_severity_name(DocLintSeverity severity);

// Every check in order: one passed result, or one failing result per offending item.
std::vector<DocLintResult> lint_document(const Document& doc);
std::vector<LocatedLintResult> lint_document_located(const Document& doc);

// The lint results as the pretty JSON array that `lint` returns.
std::string lint_report_json(const Document& doc);

}  // namespace kwo_core
