"""Semantic inference: the eight rules, the confidence threshold, traversal and rewrite."""
import json

import pytest
from hypothesis import given, settings, strategies as st

import vantrel
from small_stack import run_on_small_stack


def infer(source, *args):
    return json.loads(vantrel.infer(source, *args))


def inferred(kind):
    """(block_type, confidence, rule) of an inferred block; None for any other block."""
    if kind["type"] != "SemanticBlock" or kind["attrs"]["pairs"].get("_kwo_inferred") != "true":
        return None
    pairs = kind["attrs"]["pairs"]
    assert sorted(pairs) == ["_kwo_confidence", "_kwo_infer_rule", "_kwo_inferred"]
    assert kind["attrs"]["id"] is None and kind["title"] is None
    return kind["block_type"], pairs["_kwo_confidence"], pairs["_kwo_infer_rule"]


def first(source, *args):
    return infer(source, *args)["blocks"][0]["kind"]


RULES = [
    ("> Quoted, see [source](https://e.org).", ("Evidence", "0.70", "blockquote_with_citation")),
    ("> Short claim!", ("Claim", "0.55", "blockquote_short_claim")),
    ("  We Define a term here.", ("Definition", "0.80", "paragraph_definition")),
    ("Definition: a thing.", ("Definition", "0.80", "paragraph_definition")),
    ("*It* is recommended to wait.", ("Recommendation", "0.75", "paragraph_recommendation")),
    ("\u00a0THEREFORE it holds.", ("Conclusion", "0.75", "paragraph_conclusion")),
    ("Assuming that x > 0, ...", ("Assumption", "0.70", "paragraph_assumption")),
    ("Results indicate a gain.", ("Result", "0.65", "paragraph_result")),
    ("@callout[type=warning]\nYou MUST stop.", ("Requirement", "0.60", "callout_requirement")),
    # Not matched:
    ("Here we define a term.", None),
    ("@callout[type=note]\nYou must stop.", None),
    ("> One. Two. Three.", None),
    ("The results indicate nothing.", None),
]


@pytest.mark.parametrize("source, expected", RULES)
def test_rules(source, expected):
    assert inferred(first(source)) == expected


@pytest.mark.parametrize("min_confidence, survivors", [
    (0.7, ["Assumption", "Definition"]),
    (0.9, []),
    (0.0, ["Result", "Requirement", "Assumption", "Definition"]),
])
def test_minimum_confidence(min_confidence, survivors):
    source = ("The result shows x.\n\n@callout[type=warning]\nShall do.\n\n"
              "We assume y.\n\nWe define z.")
    kinds = [b["kind"] for b in infer(source, min_confidence)["blocks"]]
    assert [inferred(k)[0] for k in kinds if inferred(k)] == survivors


def test_callout_rewrite_drops_its_attributes_and_keeps_content_and_span():
    doc = infer("Intro.\n\n@callout[w1, type=warning, x=y]\nThis is a requirement.")
    parsed = json.loads(vantrel.parse("Intro.\n\n@callout[w1, type=warning, x=y]\nThis is a requirement."))
    block = doc["blocks"][1]
    assert block["span"] == parsed["blocks"][1]["span"]
    assert block["kind"]["content"] == parsed["blocks"][1]["kind"]["content"]
    assert block["kind"]["attrs"] == {"id": None, "pairs": {
        "_kwo_confidence": "0.60", "_kwo_infer_rule": "callout_requirement",
        "_kwo_inferred": "true"}}


def test_short_claim_joins_paragraphs_with_a_soft_break():
    kind = first("> First claim.\n>\n> Second *one*.")
    assert inferred(kind) == ("Claim", "0.55", "blockquote_short_claim")
    assert kind["content"] == [
        {"type": "Text", "text": "First claim."}, {"type": "SoftBreak"},
        {"type": "Text", "text": "Second "},
        {"type": "Emphasis", "content": [{"type": "Text", "text": "one"}]},
        {"type": "Text", "text": "."}]


def test_quote_is_judged_after_its_paragraphs():
    kind = first("> We conclude it works.")
    assert inferred(kind) == ("Claim", "0.55", "blockquote_short_claim")
    assert kind["content"] == []


def test_nested_quote_with_link_becomes_evidence_before_its_parent_is_judged():
    kind = first("> Said so.\n> > *see [it](u)*\n> More.")
    assert inferred(kind) == ("Claim", "0.55", "blockquote_short_claim")
    assert kind["content"] == [{"type": "Text", "text": "Said so."}, {"type": "SoftBreak"},
                               {"type": "Text", "text": "More."}]


def test_only_sections_and_quotes_are_descended_into():
    source = ("@section: S\nWe assume x.\n\n- item\n  We assume y.\n\n"
              "@skill\nWe assume z.\n@/skill")
    section, lst, skill = (b["kind"] for b in infer(source)["blocks"])
    assert inferred(section["children"][0]["kind"]) == ("Assumption", "0.70", "paragraph_assumption")
    assert lst == json.loads(vantrel.parse(source))["blocks"][1]["kind"]
    assert skill["type"] == "SkillBlock"


def test_unmatched_document_is_the_parse_output():
    source = "#title: T\n\nPlain text.\n\n- a list\n\n@claim[c]\nKept as written.\n\n```\ncode\n```"
    assert vantrel.infer(source) == vantrel.parse(source)


def test_deep_quotes_in_small_stack_thread():
    doc = run_on_small_stack(lambda: infer("> " * 3000 + "We define depth."))
    assert inferred(doc["blocks"][0]["kind"])[0] == "Claim"


PIECES = ["> ", ">", "We define ", "we conclude ", "Therefore ", "The result shows ", "must ",
          "[l](u)", "*x*", "~n~", "- ", "1. ", "@section: s", "@callout[type=warning]", "@claim",
          "@skill", "@/skill", "Results indicate ", "!", ".", "\u00a0", "\n", "\n\n", "x"]


@settings(max_examples=200, deadline=None)
@given(st.lists(st.sampled_from(PIECES), max_size=40).map("".join),
       st.sampled_from([0.0, 0.5, 0.7, 1.0]))
def test_inferred_documents_read_back_as_written(source, min_confidence):
    written = vantrel.infer(source, min_confidence)
    assert vantrel.render(written, "json") == written
