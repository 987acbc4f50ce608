"""Parse entry and block parser: metadata header, breaks, fences, quotes, lists, paragraphs."""
import json

import pytest

import vantrel
from irdoc import NO_ATTRS, T, block, bullets_at, para_at

LEGACY = (
    "Parse error: [ParseError { message: \"legacy v1 syntax (@end) is no longer supported; "
    "run 'kwo migrate-syntax <path>' to convert to v2\", span: Span { start: 0, end: 0 } }]"
)


def parse(source):
    return json.loads(vantrel.parse(source))


def blocks(source):
    return parse(source)["blocks"]


def test_worked_example_document():
    source = (
        "#title: Deploy guide\n#version: 2\n\n"
        "Deploy the service with **care**.\nCheck the logs first.\n\n"
        "- build the image\n  - tag it\n- push it\n\n"
        "1. stop\n2. start\n---\n```sh\nmake deploy\n```\n> Note this.\n"
    )
    assert parse(source) == {
        "metadata": {"title": "Deploy guide", "version": "2"},
        "blocks": [
            para_at([T("Deploy the service with "), {"type": "Strong", "content": [T("care")]},
                  T(". Check the logs first.")], 34, 89),
            block(bullets_at(("build the image", [block(bullets_at(("tag it", [])), 0, 8)]),
                          ("push it", [])), 91, 129),
            block(bullets_at(("stop", []), ("start", []), ordered=True), 131, 147),
            block({"type": "ThematicBreak"}, 148, 151),
            block({"type": "CodeBlock", "lang": "sh", "attrs": NO_ATTRS, "code": "make deploy"}, 152, 173),
            block({"type": "BlockQuote", "content": [para_at([T("Note this.")], 0, 10)]}, 174, 186),
        ],
    }


def test_output_is_pretty_json_without_final_newline():
    out = vantrel.parse("Hello")
    assert out.splitlines()[:3] == ["{", '  "metadata": {},', '  "blocks": [']
    assert not out.endswith("\n")


@pytest.mark.parametrize("source", [
    "@end",
    "intro\n  @end  \nmore",
    "```\n@end\n```",
    "@skill: x\n@step: y\n@end\n@end",
    "text\r\n@end\r\n",
])
def test_legacy_end_line_anywhere_is_rejected(source):
    with pytest.raises(ValueError) as err:
        vantrel.parse(source)
    assert str(err.value) == LEGACY


@pytest.mark.parametrize("source", ["@end now", "@ends", "x @end", "@/end"])
def test_end_inside_a_longer_line_is_not_legacy(source):
    vantrel.parse(source)


@pytest.mark.parametrize("source, metadata, rest", [
    ("", {}, []),
    ("\n\n  \n", {}, []),
    ("#title: A\n# version : 2 \n#empty:\nBody", {"title": "A", "version": "2", "empty": ""}, ["Body"]),
    ("#k: first\n#k: second", {"k": "second"}, []),
    ("#t: a:b", {"t": "a:b"}, []),
    ("#été: x", {"été": "x"}, []),
    # A blank first line: metadata lines later vanish without a trace.
    ("\n#title: A\nBody", {}, ["Body"]),
    # The header ends at the first line that is not metadata; later ones vanish.
    ("#a: 1\nText\n\n#b: 2\n\nMore", {"a": "1"}, ["Text", "More"]),
    ("#my title: x", {}, ["#my title: x"]),
    ("# Heading", {}, ["# Heading"]),
    ("#: x", {}, ["#: x"]),
    ("#a-b: x", {}, ["#a-b: x"]),
    (" #title: x", {}, [" #title: x"]),
])
def test_metadata_header(source, metadata, rest):
    doc = parse(source)
    assert doc["metadata"] == metadata
    assert [b["kind"]["content"][0]["text"] for b in doc["blocks"]] == rest


def test_metadata_line_ends_a_paragraph_and_vanishes():
    assert blocks("one\n#k: v\ntwo") == [para_at([T("one")], 0, 3), para_at([T("two")], 10, 13)]


@pytest.mark.parametrize("source, kinds", [
    ("---", ["ThematicBreak"]),
    ("-----  ", ["ThematicBreak"]),
    ("  ---", ["ThematicBreak"]),
    ("--", ["Paragraph"]),
    ("--- x", ["Paragraph"]),
    ("- - -", ["List"]),
    ("-item", ["Paragraph"]),
    ("-", ["List"]),
    ("1.5 litres", ["Paragraph"]),
    ("Version 2. Then", ["Paragraph"]),
    ("  3. x", ["List"]),
    ("3.x", ["Paragraph"]),
    ("  > x", ["Paragraph"]),
    ("  @note: x", ["Paragraph"]),
    ("  - x", ["Paragraph"]),
    ("   ```py", ["CodeBlock"]),
])
def test_dispatch_of_first_line(source, kinds):
    assert [b["kind"]["type"] for b in blocks(source)] == kinds


def test_bullet_edge_items():
    (dashes,) = blocks("- - -")
    assert dashes["kind"]["items"] == [{"content": [T("- -")], "children": []}]
    (lone,) = blocks("-\n- x")
    assert lone["kind"]["items"] == [{"content": [], "children": []}, {"content": [T("x")], "children": []}]


@pytest.mark.parametrize("source, expected", [
    # Deeper indentation adds no further level: b and c are siblings.
    ("- a\n  - b\n    - c", [block(bullets_at(("a", [block(bullets_at(("b", []), ("c", [])), 0, 7)])), 0, 17)]),
    # Continuation text becomes a paragraph child, in nested-text offsets.
    ("- a\n  more text\n  > q", [block(bullets_at(("a", [
        para_at([T("more text")], 0, 9),
        block({"type": "BlockQuote", "content": [para_at([T("q")], 0, 1)]}, 10, 13)])), 0, 21)]),
    # One space, or a tab, is no continuation: the line starts a paragraph.
    ("- a\n b", [block(bullets_at(("a", [])), 0, 3), para_at([T(" b")], 4, 6)]),
    ("- a\n\tb", [block(bullets_at(("a", [])), 0, 3), para_at([T("\tb")], 4, 6)]),
    # A blank line separates two lists; a lone "-" takes no continuation lines.
    ("- a\n\n- b", [block(bullets_at(("a", [])), 0, 3), block(bullets_at(("b", [])), 5, 8)]),
    ("-\n  x", [block(bullets_at(("", [])), 0, 1), para_at([T("  x")], 2, 5)]),
    # Numbers are not kept; numbered items take no continuation lines.
    ("7. x\n3.  y \n  z", [block(bullets_at(("x", []), ("y", []), ordered=True), 0, 11), para_at([T("  z")], 12, 15)]),
])
def test_lists(source, expected):
    assert blocks(source) == expected


@pytest.mark.parametrize("source, expected", [
    # Each terminator ends the paragraph and opens its own block.
    ("a\n> q", ["Paragraph", "BlockQuote"]),
    ("a\n@section: s", ["Paragraph", "Section"]),
    ("a\n- b", ["Paragraph", "List"]),
    ("a\n-", ["Paragraph", "List"]),
    ("a\n```", ["Paragraph", "CodeBlock"]),
    ("a\n---", ["Paragraph", "ThematicBreak"]),
    ("a\n2. b", ["Paragraph", "List"]),
    ("a\n\nb", ["Paragraph", "Paragraph"]),
    # Terminators look at the raw line: indented they are paragraph text.
    ("a\n  ```\n  ---\n  - b\n  > c", ["Paragraph"]),
    ("a\n-b\n--", ["Paragraph"]),
])
def test_paragraph_terminators(source, expected):
    assert [b["kind"]["type"] for b in blocks(source)] == expected


def test_paragraph_joins_raw_lines_with_one_space():
    assert blocks("a  \n   b\n  ---") == [para_at([T("a      b   ---")], 0, 14)]


def test_crlf_source_keeps_carriage_returns_where_lines_stay_raw():
    doc = parse("#t: v\r\n\r\na\r\nb\r\n- item\r\n```\r\ncode\r\n```\r\n")
    assert doc["metadata"] == {"t": "v"}
    paragraph, items, fence = doc["blocks"]
    assert paragraph == para_at([T("a\r b\r")], 9, 14)
    assert items["kind"]["items"][0]["content"] == [T("item")]
    assert fence["kind"]["code"] == "code\r"
    assert fence["span"] == {"start": 23, "end": 38}


def without_spans_and_carriage_returns(value):
    if isinstance(value, dict):
        return {k: without_spans_and_carriage_returns(v) for k, v in value.items() if k != "span"}
    if isinstance(value, list):
        return [without_spans_and_carriage_returns(v) for v in value]
    return value.replace("\r", "") if isinstance(value, str) else value


@pytest.mark.parametrize("source", [
    "> a\n>\n> b\n",
    "> > a\n> >\n> > b\n>\n> c",
    "- a\n-\n- b\n",
    "> - a\n> -\n> - b\n",
    "- a\n  -\n  - b\n",
    "para\n-\nafter\n",
    "para\n>\n> quoted\n",
    "-\n  not a continuation\n",
])
def test_crlf_lone_marks_read_as_their_lf_twins(source):
    lf = blocks(source)
    crlf = blocks(source.replace("\n", "\r\n"))
    assert without_spans_and_carriage_returns(crlf) == without_spans_and_carriage_returns(lf)


@pytest.mark.parametrize("source, lang, code, end", [
    ("```python title\nx = 1\n\n  y\n```", "python title", "x = 1\n\n  y", 30),
    ("```\nnot closed\n\n@section: s", None, "not closed\n\n@section: s", 27),
    ("````\na\n```js\n``` \n", None, "a\n```js", 17),
    ("```\n```", None, "", 7),
    ("```\na\n  ````  \nafter", None, "a", 14),
])
def test_fenced_code(source, lang, code, end):
    first = blocks(source)[0]
    assert first == block({"type": "CodeBlock", "lang": lang, "attrs": NO_ATTRS, "code": code}, 0, end)


def test_block_quote_nests_and_ends_at_non_quote_line():
    source = "> # k: v\n> > inner\n>\n> - item\n>x\nafter"
    quote, rest = blocks(source)
    assert quote == block({"type": "BlockQuote", "content": [
        block({"type": "BlockQuote", "content": [para_at([T("inner")], 0, 5)]}, 7, 14),
        block(bullets_at(("item", [])), 16, 22),
    ]}, 0, 29)
    # «>x» is no quote line; it opens a paragraph of its own.
    assert rest == para_at([T(">x after")], 30, 38)


def shifted(blocks_with_offsets, offset):
    # Top-level blocks and the children of skill blocks carry offsets in the source.
    for b in blocks_with_offsets:
        b["span"] = {"start": b["span"]["start"] + offset, "end": b["span"]["end"] + offset}
        if b["kind"]["type"] == "SkillBlock":
            shifted(b["kind"]["children"], offset)
    return blocks_with_offsets


# Blocks that look ahead (lists counted, fences to their end), reach back to their
# first line (spans, joined lines) or run to the end of the text.
WINDOW_CONSTRUCTS = [
    "```\ncode\n\n@x\n```\nafter\n",
    "- a\n  b\n  - c\n-\n- d\n\n1. a\n2. b\n",
    "@skill[name=s]: t\nline\n\n@step: x\ny\n@/skill\n",
    "@table: c\n| a | b |\n|---|---|\n| 1 | 2 |\n\n> q\n> r\n",
    "para one\npara two\r\npara three",
    "```\nan unclosed fence\nruns to the end\n\n",
]


@pytest.mark.parametrize("construct", WINDOW_CONSTRUCTS)
@pytest.mark.parametrize("lines_before", [0, 509, 510, 511, 1023, 2045, 2046, 2047, 2048, 4093])
def test_blocks_read_the_same_after_any_number_of_lines(construct, lines_before):
    # Long sources are read a batch of lines at a time, the lines of finished blocks
    # dropped: a block that straddles a batch or follows a drop reads as it does alone.
    prefix = "p\n\n" * (lines_before // 2) + "\n" * (lines_before % 2)
    alone = blocks(construct)
    got = blocks(prefix + construct)
    assert got[len(got) - len(alone):] == shifted(alone, len(prefix))
    assert len(got) == lines_before // 2 + len(alone)
