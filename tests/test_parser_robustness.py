"""The parser on hostile and huge inputs: deep nesting, long marker runs, random text.

Every parse here runs on a thread with a 512 KiB stack. Nesting past the parser's depth
budget degrades to literal text; documents nested 200 levels deep keep their structure.
"""
import json
import sys

import pytest
from hypothesis import given, settings, strategies as st

import vantrel
from irdoc import T, block
from shared_corpus import corpus_files, needs_corpus
from small_stack import run_on_small_stack

LEGACY_PREFIX = "Parse error: [ParseError { message: \"legacy v1 syntax (@end)"


def on_small_stack(fn, *args):
    return run_on_small_stack(lambda: fn(*args))


def parse_deep(source):
    """Parses on a small stack and decodes the (possibly very deep) JSON."""
    out = on_small_stack(vantrel.parse, source)
    limit = sys.getrecursionlimit()
    sys.setrecursionlimit(max(limit, 20000))
    try:
        return json.loads(out)
    finally:
        sys.setrecursionlimit(limit)


def covering(kind, text):
    """The block of `kind` spanning all of `text`."""
    return block(kind, 0, len(text))


def source_of(inlines):
    """Writes inlines back as source; exact for input without backslashes."""
    marks = {"Strong": "**", "Emphasis": "*", "Footnote": "~"}
    out = []
    for node in inlines:
        kind = node["type"]
        if kind == "Text":
            out.append(node["text"])
        elif kind in marks:
            out.append(marks[kind] + source_of(node["content"]) + marks[kind])
        elif kind == "InlineCode":
            out.append("`" + node["code"] + "`")
        elif kind == "Link":
            out.append("[" + source_of(node["text"]) + "](" + node["url"] + ")")
        elif kind == "Image":
            out.append("![" + node["alt"] + "](" + node["src"] + ")")
        else:
            out.append("@ref[" + node["target"] + "]")
    return "".join(out)


# ---- 200 levels deep, through every recursive path, stay exact --------------------

def quotes(depth):
    text, node = "x", covering({"type": "Paragraph", "content": [T("x")]}, "x")
    for _ in range(depth):
        text = "> " + text
        node = covering({"type": "BlockQuote", "content": [node]}, text)
    return text, node


def sections_through_quotes(levels):
    text, node = "x", covering({"type": "Paragraph", "content": [T("x")]}, "x")
    for _ in range(levels):
        body = "\n".join("> " + line for line in text.split("\n"))
        quote = covering({"type": "BlockQuote", "content": [node]}, body)
        text = "@section: s\n" + body
        node = covering({"type": "Section", "attrs": {"id": None, "pairs": {}}, "title": [T("s")],
                      "children": [quote]}, text)
    return text, node


def lists_through_quotes(levels):
    # "- a", then continuation lines "  > - a", "  >   > - a", ...: every line adds a
    # list item holding a quote holding a list.
    item = lambda children: {"content": [T("a")], "children": children}
    lines, node = ["- a"], covering({"type": "List", "ordered": False, "items": [item([])]}, "- a")
    for level in range(1, levels + 1):
        lines.append("  >" + "   >" * (level - 1) + " - a")
        quote_text = "\n".join(line.lstrip() for line in lines[1:])
        quote = covering({"type": "BlockQuote", "content": [node]}, quote_text)
        node = covering({"type": "List", "ordered": False, "items": [item([quote])]}, "\n".join(lines))
    return "\n".join(lines), node


def skill_containers(depth):
    source = "@skill\n" * depth + "@/skill\n" * depth
    node = None
    for level in reversed(range(depth)):
        closing = 7 * depth + 8 * (depth - 1 - level)
        node = {"kind": {"type": "SkillBlock", "skill_type": "Skill", "attrs": {"id": None, "pairs": {}},
                         "title": None, "content": [], "children": [node] if node else []},
                "span": {"start": 7 * level, "end": closing + 7}}
    return source, node


def strong_nesting(depth):
    # The closer of a strong is the end of its run of stars, so 4 * depth stars nest
    # `depth` strongs.
    source, content = "x " + "*" * (4 * depth), []
    for _ in range(depth):
        content = [{"type": "Strong", "content": content}]
    return source, covering({"type": "Paragraph", "content": [T("x ")] + content}, source)


@pytest.mark.parametrize("make, size", [
    (quotes, 200),
    (sections_through_quotes, 100),
    (lists_through_quotes, 100),
    (skill_containers, 200),
    (strong_nesting, 200),
], ids=["quotes", "sections", "lists", "skills", "inline"])
def test_documents_200_levels_deep_stay_exact(make, size):
    source, expected = make(size)
    assert parse_deep(source)["blocks"] == [expected]


# ---- past the depth budget, nesting degrades to literal text ----------------------

def quote_chain(node):
    depth = 0
    while node["kind"]["type"] == "BlockQuote":
        (node,) = node["kind"]["content"]
        depth += 1
    return depth, node


def test_100000_nested_quotes_keep_the_rest_as_literal_text():
    n = 100_000
    (top,) = parse_deep("> " * n + "x")["blocks"]
    depth, inner = quote_chain(top)
    assert 200 < depth < 1000
    assert inner["kind"] == {"type": "Paragraph", "content": [T("> " * (n - depth) + "x")]}


def test_quote_depth_and_inline_depth_share_one_budget():
    (top,) = parse_deep("> " * 100_000 + "x")["blocks"]
    budget, _ = quote_chain(top)
    stars = "*" * 400
    (top,) = parse_deep("> " * (budget - 3) + stars)["blocks"]
    depth, inner = quote_chain(top)
    assert depth == budget - 3
    strongs, content = 0, inner["kind"]["content"]
    while content and content[0]["type"] == "Strong":
        (node,) = content
        content, strongs = node["content"], strongs + 1
    # A hundred strongs would nest here; the few levels left hold the rest as text.
    assert 0 < strongs <= 4
    assert source_of(inner["kind"]["content"]) == stars


def test_100000_nested_skill_containers():
    n = 100_000
    doc = parse_deep("@skill\n" * n + "@/skill\n" * n)
    top, *rest = doc["blocks"]
    depth, node = 1, top["kind"]
    while node["children"]:
        (child,) = node["children"]
        node, depth = child["kind"], depth + 1
    assert 200 < depth < 1000
    # Deeper containers stay text lines of the deepest one; each of their closing
    # lines, met at the top, is a paragraph showing the line.
    assert node["content"] == [T("\n".join(["@skill"] * (n - depth)))]
    assert len(rest) == n - depth
    assert all(b["kind"] == {"type": "Paragraph", "content": [T("@/skill")]} for b in rest)


def test_lists_nested_through_quotes_past_the_budget():
    source, _ = lists_through_quotes(2000)
    (top,) = parse_deep(source)["blocks"]
    depth, node = 0, top
    while node["kind"]["type"] in ("List", "BlockQuote"):
        kind = node["kind"]
        children = kind["items"][0]["children"] if kind["type"] == "List" else kind["content"]
        if not children:
            break
        (node,) = children
        depth += 1
    assert 200 < depth < 1000
    assert node["kind"]["type"] == "Paragraph"
    assert node["kind"]["content"][0]["text"].count("\n") > 1000


@pytest.mark.parametrize("source", [
    "x " + "[" * 1_000_000,
    "x " + "![" * 1_000_000,
    "x " + "`" * 1_000_001,
    "x " + "` " * 500_000,
    "x " + "*" * 1_000_000,
    "x " + "*" * 1_000_001,
    "x " + "* " * 500_000,
    "x " + "~" * 1_000_001,
    "x " + "**a" * 300_000,
    "x " + "[a](" * 250_000,
    "x " + "[" * 500_000 + "]" * 500_000,
    "x " + "@ref[" * 200_000,
    "x " + "**~[" * 100_000 + "y" + "](u)~**" * 100_000,
], ids=lambda s: repr(s[:12]))
def test_long_marker_runs_lose_no_character(source):
    (paragraph,) = parse_deep(source)["blocks"]
    assert source_of(paragraph["kind"]["content"]) == source


@pytest.mark.parametrize("source", [
    "@skill\n" * 100_000,
    "@/step\n" * 100_000,
    "@section[" * 100_000,
    "@table\n" + "|" * 1_000_000,
    "-" * 1_000_000,
    "#" + "a" * 1_000_000 + ":",
    "\n" * 1_000_000,
    "```\n" * 100_001,
    "- x\n" + "  " * 500_000 + "y",
    "@section: s\n" + "x\n" * 500_000,
], ids=lambda s: repr(s[:10]))
def test_huge_line_structures_parse(source):
    assert "blocks" in parse_deep(source)


def generated_document(target_bytes):
    unit = (
        "@section[s{i}, level=2]: Part {i} with **bold** and `code`\n"
        "Text with *emphasis*, a [link](https://example.com/{i}) and @ref[s{i}].\n"
        "\n"
        "- first item ~note~\n  continued\n- second item\n"
        "\n"
        "1. one\n2. two\n"
        "\n"
        "> quoted **words**\n> more\n"
        "\n"
        "```python\nprint({i})\n```\n"
        "@table: Numbers\n| a | b |\n|---|---|\n| {i} | 2 |\n"
        "\n"
        "@skill[name=s{i}]: Skill {i}\nIntro.\n@step: Build\nRun `make`.\n@verify: Check\nIt works.\n@/skill\n"
        "\n"
    )
    parts, size, i = [], 0, 0
    while size < target_bytes:
        part = unit.format(i=i)
        parts.append(part)
        size += len(part)
        i += 1
    return "".join(parts), i


def test_50_mb_source():
    source, units = generated_document(50 * 1024 * 1024)
    out = on_small_stack(vantrel.parse, source)
    assert out.count('"skill_type": "Skill"') == units
    assert out.count('"type": "Section"') == units


@needs_corpus
def test_real_documents_parse():
    for path in (p for p in corpus_files() if p.suffix in (".md", ".html", ".txt")):
        source = path.read_text(encoding="utf-8", errors="replace")
        try:
            doc = json.loads(on_small_stack(vantrel.parse, source))
        except ValueError as error:
            assert str(error).startswith(LEGACY_PREFIX), path
            assert any(line.strip() == "@end" for line in source.split("\n")), path
        else:
            assert isinstance(doc["blocks"], list)


# ---- random text: a document or the legacy error, nothing else ---------------------

LINE_PIECES = st.sampled_from([
    "", " ", "  ", "\t", "\r", "\u00a0", "\u2003", "x", "é", "#", "#k:", ": v", ">", "> ", "-", "- ", "1. ",
    "---", "```", "@", "@end", "@/", "@/skill", "@skill", "@step", "@section", "@callout", "@table",
    "@figure", "[", "]", "(", ")", "=", ",", "'", "\"", "|", "*", "**", "`", "~", "\\", "![", "@ref[",
    "src=a", "type=tip", "duration=1e999", "width=9",
])
LINES = st.lists(st.lists(LINE_PIECES, max_size=8).map("".join), max_size=12)


@settings(max_examples=300, deadline=None)
@given(LINES, st.booleans())
def test_random_text_gives_a_document_or_the_legacy_error(lines, final_feed):
    source = "\n".join(lines) + ("\n" if final_feed else "")
    legacy = any(line.strip(" \t\r\u00a0\u2003") == "@end" for line in source.split("\n"))
    try:
        doc = json.loads(vantrel.parse(source))
    except ValueError as error:
        assert legacy and str(error).startswith(LEGACY_PREFIX)
    else:
        assert not legacy
        assert set(doc) == {"metadata", "blocks"}


@settings(max_examples=300, deadline=None)
@given(st.lists(st.sampled_from(["*", "**", "`", "~", "[", "]", "(", ")", "![", "@ref[", "@", "!", "a", " ", "é"]),
                max_size=40).map("".join))
def test_random_inline_text_loses_no_character(text):
    source = "x " + text
    (paragraph,) = json.loads(vantrel.parse(source))["blocks"]
    assert source_of(paragraph["kind"]["content"]) == source


def test_migration_of_huge_input():
    source = ("@skill\n@step\nx\n@end\n" * 200_000) + "@end\n" * 200_000
    out = on_small_stack(vantrel.migrate_syntax, source)
    assert out == "@skill\n@step\nx\n" * 200_000 + "@/skill\n" * 200_000
