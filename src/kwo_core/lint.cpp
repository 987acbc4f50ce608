/*
 * Runs the document lint. One collection pass over the blocks fills a LintCollections, and a
 * per-id use count is derived from it. Each check then reads those collections and appends
 * failures through a CheckResults bound to that check, which sets the severity. The run wrapper
 * adds a single passed result for any check that appended nothing. Results keep the fixed check
 * order, and the plain, located and JSON outputs all come from the same located list. The
 * undefined-terms check fills the definitions and claim contents it needs itself, so it takes the
 * collections mutably.
 */
#include "lint.hpp"

#include <algorithm>
#include <unordered_map>

#include "json_out.hpp"
#include "lint_collect.hpp"
#include "unicode.hpp"

namespace kwo_core {

namespace {

// Indexed by DocLintCheck's underlying value, so these thirteen names must stay in the enum's
// declaration order. A new enumerator needs its name at the same position.
constexpr std::string_view kCheckNames[] = {
    "ClaimsWithoutEvidence", "BrokenReferences", "BrokenEvidenceLinks", "OrphanedMedia",
    "DuplicateIds",          "EmptySections",    "MissingMetadata",     "EmptyFootnotes",
    "MalformedTables",       "UndefinedTerms",   "OrphanedChunks",      "MissingContinuation",
    "DependencyCycle"};

// The severity a failing result of each check carries.
DocLintSeverity failing_severity(DocLintCheck check) {
    // Only reference-integrity and duplicate-id failures are errors. Every other check falls to
    // the default and is a Warning.
    switch (check) {
        case DocLintCheck::BrokenReferences:
        case DocLintCheck::BrokenEvidenceLinks:
        case DocLintCheck::DuplicateIds:
            return DocLintSeverity::Error;
        default:
            return DocLintSeverity::Warning;
    }
}

// The one result of a check that found nothing.
DocLintResult passed_result(DocLintCheck check) {
    // A default DocLintResult already has passed true, Warning severity, an empty message and no
    // block id, so only the check needs setting.
    DocLintResult result;
    result.check = check;
    return result;
}

// Where one check appends its failing results.
class CheckResults {
public:
    // Holds a reference to the run's output vector, so it must not outlive that vector; one is
    // made per check.
    CheckResults(std::vector<LocatedLintResult>& out, DocLintCheck check)
        : out_(out), check_(check) {}

    void fail(std::string message, std::optional<std::string_view> block_id,
              std::optional<LintSite> site) {
        // Fields in declaration order: the check, passed false, the check's failing severity, the
        // message, and no block id until one is given.
        DocLintResult result{check_, false, failing_severity(check_), std::move(message),
                             std::nullopt};
        if (block_id) result.block_id = std::string(*block_id);
        // With a site, the finding keeps its top-level index and block. Document-wide findings,
        // such as a missing title, carry neither.
        if (site) out_.push_back({std::move(result), site->top, site->block});
        else out_.push_back({std::move(result), std::nullopt, nullptr});
    }

private:
    std::vector<LocatedLintResult>& out_;
    DocLintCheck check_;
};

// Joins the three parts with one allocation. For example, ("ID '", "a", "' appears ") gives "ID
// 'a' appears ".
std::string quoted_message(std::string_view before, std::string_view name,
                           std::string_view after) {
    std::string message;
    message.reserve(before.size() + name.size() + after.size());
    message.append(before).append(name).append(after);
    return message;
}

// How often each id is used, and where it is first used again.
struct IdUse {
    std::size_t count = 0;
    // The site of the id's second use, set only when the count reaches 2. Later uses only raise
    // the count.
    LintSite repeat;
};
using IdUses = std::unordered_map<std::string_view, IdUse>;

// Claims fail only when the document has no evidence at all. Each claim then yields one result,
// and anonymous claims appear under their __anon_claim_N names.
void check_claims_without_evidence(const LintCollections& c, CheckResults& results) {
    // One evidence block anywhere satisfies every claim.
    if (!c.evidence.empty()) return;
    for (const auto& claim : c.claims) {
        results.fail(quoted_message("Claim '", claim.name,
                                    "' has no corresponding @evidence block in document"),
                     claim.name, claim.site);
    }
}

// A reference passes when its target is any collected id, even a duplicated one. The result has no
// block_id because inline references carry no owner id.
void check_broken_references(const LintCollections& c, const IdUses& ids,
                             CheckResults& results) {
    for (const auto& ref : c.references) {
        if (ids.count(ref.target)) continue;
        results.fail(quoted_message("Reference to '", ref.target,
                                    "' but no block with that ID exists"),
                     std::nullopt, ref.site);
    }
}

// Attribute refs keep their owner block's id, which becomes the result's block_id.
void check_broken_evidence_links(const LintCollections& c, const IdUses& ids,
                                 CheckResults& results) {
    for (const auto& ref : c.attr_refs) {
        if (ids.count(ref.target)) continue;
        results.fail(quoted_message("refs attribute points to '", ref.target,
                                    "' but no block with that ID exists"),
                     ref.owner, ref.site);
    }
}

// Media entries are collected only for an empty src. The kind fills the message, as in "Figure
// block has empty src attribute".
void check_orphaned_media(const LintCollections& c, CheckResults& results) {
    for (const auto& media : c.media) {
        results.fail(quoted_message("", media.kind, " block has empty src attribute"), media.id,
                     media.site);
    }
}

// Repeated ids are copied out of the unordered map and sorted by bytes, so the output order does
// not depend on hash order. For example, ids "b" and "a" each used twice yield "ID 'a' appears 2
// times" before the one for "b", each sited at its second use.
void check_duplicate_ids(const IdUses& ids, CheckResults& results) {
    std::vector<std::pair<std::string_view, IdUse>> repeated;
    for (const auto& [id, use] : ids) {
        if (use.count >= 2) repeated.emplace_back(id, use);
    }
    std::sort(repeated.begin(), repeated.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });  // byte order
    for (const auto& [id, use] : repeated) {
        results.fail(quoted_message("ID '", id, "' appears ") + std::to_string(use.count) +
                         " times",
                     id, use.repeat);
    }
}

// Only sections nested inside another section reach this list, so an empty top-level section
// passes.
void check_empty_sections(const LintCollections& c, CheckResults& results) {
    for (const auto& section : c.empty_sections) {
        results.fail("Section has no child blocks", section.id, section.site);
    }
}

// Only the presence of a "title" key counts; its value is not examined. The finding is
// document-wide, so it has no site.
void check_missing_metadata(const Document& doc, CheckResults& results) {
    if (!doc.metadata.count("title")) {
        results.fail("Document has no 'title' metadata", std::nullopt, std::nullopt);
    }
}

// All empty footnotes produce a single result with their count, sited at the first one. For
// example, three empty footnotes give "3 empty footnote(s) found".
void check_empty_footnotes(const LintCollections& c, CheckResults& results) {
    if (c.empty_footnotes.count > 0) {
        results.fail(std::to_string(c.empty_footnotes.count) + " empty footnote(s) found",
                     std::nullopt, c.empty_footnotes.first);
    }
}

void check_malformed_tables(const LintCollections& c, CheckResults& results) {
    for (const auto& table : c.malformed_tables) {
        results.fail("Table has no headers or no data rows", table.id, table.site);
    }
}

// Terms a claim emphasises must be defined by some definition, compared lower-cased.
void check_undefined_terms(const Document& doc, LintCollections& c,
                           CheckResults& results) {
    // Definitions and claim contents are gathered by their own walk, which skips lists. If there
    // are no claims or no definitions, the whole check passes, even when claims stress terms.
    collect_definitions_and_claims(doc.blocks, c.definitions, c.claim_contents);
    if (c.claim_contents.empty() || c.definitions.empty()) return;
    for (const auto& claim : c.claim_contents) {
        // Each stressed term is lower-cased and looked up. For example, a claim stressing
        // *Entropy* passes when a definition reads "Entropy is ...", because the key "entropy" is
        // present. The visitor returns true, so every undefined term yields its own result.
        for_each_stressed_term(*claim.content, [&](std::string_view term) {
            std::string key = to_lower(term);
            if (!key.empty() && !c.definitions.count(key)) {
                results.fail(quoted_message("Claim references term '", term,
                                            "' which is not defined in any @definition block"),
                             claim.id, claim.site);
            }
            return true;
        });
    }
}

// The keys are views into the document's id strings through c.ids. Only the second use records a
// site.
IdUses id_uses(const LintCollections& c) {
    IdUses ids;
    ids.reserve(c.ids.size());
    for (const auto& entry : c.ids) {
        IdUse& use = ids[entry.id];
        if (++use.count == 2) use.repeat = entry.site;
    }
    return ids;
}

// Keys are written alphabetically, and block_id is written as null when the result has none.
void write_result(JsonOut& json, const DocLintResult& result) {
    json.begin_object();
    json.key("block_id");
    if (result.block_id) json.string(*result.block_id);
    else json.null();
    json.key("check");
    json.string(doc_lint_check_name(result.check));
    json.key("message");
    json.string(result.message);
    json.key("passed");
    json.boolean(result.passed);
    json.key("severity");
    json.string(doc_lint_severity_name(result.severity));
    json.end_object();
}

}  // namespace

std::string_view doc_lint_check_name(DocLintCheck check) {
    // The cast is valid for all thirteen enumerators, because kCheckNames has one name per
    // enumerator.
    return kCheckNames[static_cast<std::size_t>(check)];
}

std::string_view doc_lint_severity_name(DocLintSeverity severity) {
    // Any value other than Error is named Warning.
    return severity == DocLintSeverity::Error ? "Error" : "Warning";
}

std::vector<LocatedLintResult> lint_document_located(const Document& doc) {
    LintCollections c;
    // Called at depth 0 with no top, so each top-level block is sited at its own index. The id
    // counts are built once and shared by the two reference checks and the duplicate check.
    collect_block_info(doc.blocks, c, 0);
    const IdUses ids = id_uses(c);
    std::vector<LocatedLintResult> out;
    // Each check appends its failing results; one that found nothing passes once.
    auto run = [&out](DocLintCheck check, auto&& body) {
        const std::size_t first = out.size();
        CheckResults results(out, check);
        body(results);
        if (out.size() == first) out.push_back({passed_result(check), std::nullopt, nullptr});
    };
    using C = DocLintCheck;
    using R = CheckResults;
    // The call order fixes the output order. It follows the enum, except that its last three
    // checks are never run.
    run(C::ClaimsWithoutEvidence, [&](R& r) { check_claims_without_evidence(c, r); });
    run(C::BrokenReferences, [&](R& r) { check_broken_references(c, ids, r); });
    run(C::BrokenEvidenceLinks, [&](R& r) { check_broken_evidence_links(c, ids, r); });
    run(C::OrphanedMedia, [&](R& r) { check_orphaned_media(c, r); });
    run(C::DuplicateIds, [&](R& r) { check_duplicate_ids(ids, r); });
    run(C::EmptySections, [&](R& r) { check_empty_sections(c, r); });
    run(C::MissingMetadata, [&](R& r) { check_missing_metadata(doc, r); });
    run(C::EmptyFootnotes, [&](R& r) { check_empty_footnotes(c, r); });
    run(C::MalformedTables, [&](R& r) { check_malformed_tables(c, r); });
    run(C::UndefinedTerms, [&](R& r) { check_undefined_terms(doc, c, r); });
    return out;
}

std::vector<DocLintResult> lint_document(const Document& doc) {
    // Drops the locations, keeping each result in order.
    std::vector<LocatedLintResult> located = lint_document_located(doc);
    std::vector<DocLintResult> results;
    results.reserve(located.size());
    for (auto& entry : located) results.push_back(std::move(entry.result));
    return results;
}

std::string lint_report_json(const Document& doc) {
    // Serialises the same located results that lint_document_located returns, without their
    // locations.
    std::vector<LocatedLintResult> results = lint_document_located(doc);
    std::string out;
    JsonOut json(out);
    json.begin_array();
    for (const auto& entry : results) write_result(json, entry.result);
    json.end_array();
    return out;
}

}  // namespace kwo_core
