"""Structural lint: the ten checks, their messages and ids, and the JSON they are written as."""
import itertools
import json

import pytest
from hypothesis import given, settings, strategies as st

import vantrel
from small_stack import run_on_small_stack

CHECKS = [
    "ClaimsWithoutEvidence", "BrokenReferences", "BrokenEvidenceLinks", "OrphanedMedia",
    "DuplicateIds", "EmptySections", "MissingMetadata", "EmptyFootnotes", "MalformedTables",
    "UndefinedTerms",
]
ERROR_CHECKS = {"BrokenReferences", "BrokenEvidenceLinks", "DuplicateIds"}


def lint(source):
    return json.loads(vantrel.lint(source))


def failures(results, check):
    """The failing (block_id, message) pairs of one check; [] when it passed once."""
    mine = [r for r in results if r["check"] == check]
    if len(mine) == 1 and mine[0]["passed"]:
        assert mine[0] == {"block_id": None, "check": check, "message": "", "passed": True,
                           "severity": "Warning"}
        return []
    expected_severity = "Error" if check in ERROR_CHECKS else "Warning"
    assert all(not r["passed"] and r["severity"] == expected_severity for r in mine)
    return [(r["block_id"], r["message"]) for r in mine]


def no_evidence(claim):
    return f"Claim '{claim}' has no corresponding @evidence block in document"


def undefined(term):
    return f"Claim references term '{term}' which is not defined in any @definition block"


def test_empty_document_yields_ten_results_in_check_order():
    text = vantrel.lint("")
    results = json.loads(text)
    assert [r["check"] for r in results] == CHECKS
    assert [r["passed"] for r in results] == [c != "MissingMetadata" for c in CHECKS]
    assert failures(results, "MissingMetadata") == [(None, "Document has no 'title' metadata")]
    assert text.startswith(
        '[\n  {\n    "block_id": null,\n    "check": "ClaimsWithoutEvidence",\n'
        '    "message": "",\n    "passed": true,\n    "severity": "Warning"\n  },\n  {')
    assert text.endswith('"severity": "Warning"\n  }\n]')


def test_title_with_empty_value_counts_as_metadata():
    assert failures(lint("#title:\n\nText."), "MissingMetadata") == []


def test_every_failing_result_is_a_full_record():
    text = vantrel.lint("@figure[f1]\n\n@figure")
    assert ('  {\n    "block_id": "f1",\n    "check": "OrphanedMedia",\n'
            '    "message": "Figure block has empty src attribute",\n    "passed": false,\n'
            '    "severity": "Warning"\n  },\n  {\n    "block_id": null,\n'
            '    "check": "OrphanedMedia"') in text


LONG_LEAD = "x" * 110

CASES = [
    # ClaimsWithoutEvidence: anonymous claims are numbered over the whole claim list.
    ("anonymous claims", "@claim\nA\n\n@claim\nB", "ClaimsWithoutEvidence",
     [("__anon_claim_0", no_evidence("__anon_claim_0")),
      ("__anon_claim_1", no_evidence("__anon_claim_1"))]),
    ("named claim still counts for numbering", "@claim[c1]\nA\n\n@claim\nB",
     "ClaimsWithoutEvidence",
     [("c1", no_evidence("c1")), ("__anon_claim_1", no_evidence("__anon_claim_1"))]),
    ("one evidence anywhere satisfies every claim",
     "@claim[c1]\nA\n\n@claim\nB\n\n- item\n  @evidence: unrelated", "ClaimsWithoutEvidence", []),
    # BrokenReferences: only references in scanned content count.
    ("reference nested in strong", "See **@ref[nowhere]** and @ref[a].\n\n@section[a]: A\nbody",
     "BrokenReferences", [(None, "Reference to 'nowhere' but no block with that ID exists")]),
    ("references in titles, cells and captions are not read",
     "@section: @ref[t1]\nbody\n\n@table: @ref[t2]\n| @ref[t3] |\n| x |\n\n"
     "@figure[src=a.png]: @ref[t4]\n\n@claim: @ref[t5]\nbody\n\n@step: @ref[t6]",
     "BrokenReferences", []),
    ("references in list items, quotes and skill text count",
     "- @ref[r1]\n\n> @ref[r2]\n\n@skill[s]\n@step: go\nuse @ref[s] and @ref[r3]\n@/skill",
     "BrokenReferences",
     [(None, f"Reference to '{t}' but no block with that ID exists") for t in ("r1", "r2", "r3")]),
    # BrokenEvidenceLinks: the refs attribute, trimmed, on any block but code.
    ("refs attribute to a missing id", "@evidence[e1, refs= c9 ]\nx\n\n@callout[refs=q]\ny",
     "BrokenEvidenceLinks",
     [("e1", "refs attribute points to 'c9' but no block with that ID exists"),
      (None, "refs attribute points to 'q' but no block with that ID exists")]),
    ("refs attribute to an existing id", "@claim[c1]\nx\n\n@evidence[refs=c1]\ny",
     "BrokenEvidenceLinks", []),
    ("refs attribute on code is ignored", "@code[refs=zz]\nx", "BrokenEvidenceLinks", []),
    # OrphanedMedia
    ("media without src", "@figure: Logo\n\n@audio[au]\n\n@video[src=v.mp4]\n\n@video[v2, src=]",
     "OrphanedMedia",
     [(None, "Figure block has empty src attribute"),
      ("au", "Audio block has empty src attribute"),
      ("v2", "Video block has empty src attribute")]),
    # DuplicateIds: counted over every kind, reported in byte order of the id.
    ("duplicates in byte order",
     "@section[b]: x\n\n@callout[b]\nx\n\n@claim[Z]\nx\n\n@code[b]\ny\n\n@figure[Z, src=p]\n\n"
     "@step[a]: once\n@step[é]: one\n@step[é]: two",
     "DuplicateIds", [("Z", "ID 'Z' appears 2 times"), ("b", "ID 'b' appears 3 times"),
                      ("é", "ID 'é' appears 2 times")]),
    # EmptySections: only sections nested in sections are reported.
    ("top-level empty section", "@section[top]: T\n\n> @section[q]: Q", "EmptySections", []),
    ("nested empty section", "@section[outer]: O\n> @section[inner]: I\n\n@section: Full\nbody",
     "EmptySections", [("inner", "Section has no child blocks")]),
    # EmptyFootnotes: one result with the count.
    ("empty footnotes in scanned content", "a ~~ and *b ~~*\n\n- c ~~\n\n@table\n| ~~ |",
     "EmptyFootnotes", [(None, "3 empty footnote(s) found")]),
    # MalformedTables
    ("tables without rows or headers", "@table[t1]: Cap\n| A | B |\n\n@table\n\n@table[ok]\n| A |\n| 1 |",
     "MalformedTables",
     [("t1", "Table has no headers or no data rows"), (None, "Table has no headers or no data rows")]),
    # UndefinedTerms: emphasised claim terms against definition terms, case-insensitively.
    ("strong definition term, claim case differs",
     "@definition\n**API** is the interface\n\n@claim[c1]\nThe *Api*, the **SDK** and * *",
     "UndefinedTerms", [("c1", undefined("SDK"))]),
    ("terms before is, means and colon",
     "@definition\nLatency means the delay\n\n@definition\nCache: a store\n\n"
     "@definition\n*   *Queue is a line\n\n@claim\n*latency* *CACHE* *queue* *x*",
     "UndefinedTerms", [(None, undefined("x"))]),
    ("lead of 100 bytes or more falls through to the next separator",
     f"@definition\nVelocity: {LONG_LEAD} is speed\n\n@definition\n{LONG_LEAD} is long\n\n"
     f"@claim\n*velocity* *{LONG_LEAD}*",
     "UndefinedTerms", [(None, undefined(LONG_LEAD))]),
    ("definitions and claims in list items are not seen",
     "@definition\nWord means w\n\n- item\n  @definition\n  Zeta means z\n\n@claim\n*zeta*\n\n"
     "- item\n  @claim\n  *omega*",
     "UndefinedTerms", [(None, undefined("zeta"))]),
    ("no definition anywhere passes", "@claim\n*anything*", "UndefinedTerms", []),
    ("definitions inside sections and quotes are seen",
     "@section: S\n> @definition\n> *alpha* first\n\n@claim\n*alpha* *beta*",
     "UndefinedTerms", [(None, undefined("beta"))]),
]


@pytest.mark.parametrize("source, check, expected", [c[1:] for c in CASES],
                         ids=[c[0] for c in CASES])
def test_check_results(source, check, expected):
    results = lint(source)
    assert [name for name, _ in itertools.groupby(r["check"] for r in results)] == CHECKS
    assert failures(results, check) == expected


def test_deep_quotes_in_small_stack_thread():
    results = run_on_small_stack(lambda: lint("> " * 250 + "see @ref[gone] ~~"))
    assert failures(results, "BrokenReferences") == [
        (None, "Reference to 'gone' but no block with that ID exists")]
    assert failures(results, "EmptyFootnotes") == [(None, "1 empty footnote(s) found")]


def test_large_document_is_linted():
    chunk = ("@section[s{n}]: Part {n}\nText with @ref[s{n}] and a ~note~.\n\n"
             "@claim[c{n}]\nThe *term* holds.\n\n- item with ~~\n\n")
    pieces, size, n = [], 0, 0
    while size < 50_000_000:
        piece = chunk.format(n=n)
        pieces.append(piece)
        size += len(piece)
        n += 1
    pieces.append("@evidence\nfor all claims")
    results = lint("".join(pieces))
    assert failures(results, "EmptyFootnotes") == [(None, f"{n} empty footnote(s) found")]
    assert failures(results, "BrokenReferences") == []
    assert failures(results, "ClaimsWithoutEvidence") == []


LINT_PIECES = ["@claim", "@claim[c]", "@evidence", "@definition", "*t*", "**T**", " is ", ": ",
               "@ref[c]", "@ref[x]", "~~", "@section[s]: s", "> ", "- ", "  ", "@figure[f]",
               "@table[t]", "| a |", "refs=c", "@callout[c, refs=y]", "#title: x", "\n", "\n\n", "w"]


@settings(max_examples=200, deadline=None)
@given(st.lists(st.sampled_from(LINT_PIECES), max_size=40).map("".join))
def test_any_source_yields_every_check_in_order(source):
    results = lint(source)
    assert [name for name, _ in itertools.groupby(r["check"] for r in results)] == CHECKS
    for check in CHECKS:
        failures(results, check)  # checks passed and failing records alike
