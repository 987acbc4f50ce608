"""KWO source rendered to HTML and imported back keeps what the kwo- classes
carry: callouts, semantic blocks, the skill blocks that have a class, references
and footnotes."""
import html
import json
import pathlib

import pytest

import vantrel

EXAMPLES = sorted((pathlib.Path(__file__).resolve().parent.parent / "examples").glob("*.kwo"))
CLASSED_SKILLS = {"Skill", "Step", "Verify", "Precondition", "OutputContract", "Decision", "Tool",
                  "Fallback", "RedFlag", "Example", "Scenario"}


def text(inlines):
    """Inline content as one string that keeps marks but not line breaks."""
    parts = []
    for i in inlines or []:
        t = i["type"]
        if t == "Text":
            parts.append(i["text"])
        elif t in ("SoftBreak", "HardBreak"):
            parts.append(" ")
        elif t == "Strong":
            parts.append(f"**{text(i['content'])}**")
        elif t == "Emphasis":
            parts.append(f"*{text(i['content'])}*")
        elif t == "Footnote":
            parts.append(f"^[{text(i['content'])}]")
        elif t == "InlineCode":
            parts.append(f"`{i['code']}`")
        elif t == "Link":
            parts.append(f"[{text(i['text'])}]({i['url']})")
        elif t == "Image":
            parts.append(f"![{i['alt']}]({i['src']})")
        elif t == "Reference":
            parts.append(f"@ref({i['target']})")
    return " ".join("".join(parts).split())


def inline_lists(kind):
    for key in ("title", "content", "caption"):
        value = kind.get(key)
        if isinstance(value, list) and (not value or "type" in value[0] and "kind" not in value[0]):
            yield value
    for cell in kind.get("headers", []):
        yield cell
    for row in kind.get("rows", []):
        yield from row
    for item in kind.get("items", []):
        yield item["content"]


def child_blocks(kind):
    if kind["type"] == "BlockQuote":
        yield from kind["content"]
    yield from kind.get("children", [])
    for item in kind.get("items", []):
        yield from item["children"]


def marks(inlines, out):
    for i in inlines:
        if i["type"] == "Reference":
            out.append(("ref", i["target"]))
        elif i["type"] == "Footnote":
            out.append(("footnote", text(i["content"])))
        for key in ("content", "text"):
            if isinstance(i.get(key), list):
                marks(i[key], out)


def kwo_features(document):
    """Classed blocks and inline marks, each in document order."""
    blocks, inline_marks = [], []

    def visit(block):
        k = block["kind"]
        if k["type"] == "Callout":
            blocks.append(("callout", k["callout_type"], text(k["content"])))
        elif k["type"] == "SemanticBlock":
            blocks.append(("semantic", k["block_type"], k["attrs"]["id"], text(k["title"]),
                           text(k["content"])))
        elif k["type"] == "SkillBlock" and k["skill_type"] in CLASSED_SKILLS:
            blocks.append(("skill", k["skill_type"], k["attrs"]["id"], text(k["title"]),
                           text(k["content"])))
        for inlines in inline_lists(k):
            marks(inlines, inline_marks)
        for child in child_blocks(k):
            visit(child)

    for b in document["blocks"]:
        visit(b)
    return blocks, inline_marks


@pytest.mark.parametrize("example", EXAMPLES, ids=[e.stem for e in EXAMPLES])
def test_examples_round_trip_through_html(example):
    source = example.read_text(encoding="utf-8")
    parsed = json.loads(vantrel.parse(source))
    page = vantrel.compile(source, "html")
    imported = json.loads(vantrel.import_html(page))
    mode = "kwo-roundtrip" if 'class="kwo-' in page else "generic"
    assert imported["metadata"]["_kwo_import_mode"] == mode
    want_blocks, want_marks = kwo_features(parsed)
    got_blocks, got_marks = kwo_features(imported)
    assert got_blocks == want_blocks
    assert got_marks == want_marks
    if "title" in parsed["metadata"]:
        assert imported["metadata"]["title"] == parsed["metadata"]["title"].strip()
    # Stripping finds no article or main in a rendered page and keeps the whole body.
    assert kwo_features(json.loads(vantrel.clean_html(page))) == (want_blocks, want_marks)


def test_examples_cover_every_classed_kind():
    seen = set()
    for example in EXAMPLES:
        blocks, inline_marks = kwo_features(json.loads(vantrel.parse(example.read_text("utf-8"))))
        seen |= {b[0] if b[0] != "skill" else b[1] for b in blocks} | {m[0] for m in inline_marks}
    assert {"callout", "semantic", "ref", "footnote"} | CLASSED_SKILLS <= seen


def skills_with_pairs(document):
    found = []

    def visit(block):
        k = block["kind"]
        if k["type"] == "SkillBlock" and k["skill_type"] in CLASSED_SKILLS and k["attrs"]["pairs"]:
            found.append(k)
        for child in child_blocks(k):
            visit(child)

    for b in document["blocks"]:
        visit(b)
    return found


def test_hand_written_skill_divs_give_their_data_attributes_back():
    checked = 0
    for example in EXAMPLES:
        for skill in skills_with_pairs(json.loads(vantrel.parse(example.read_text("utf-8")))):
            cls = "kwo-" + "".join("-" + c.lower() if c.isupper() else c
                                   for c in skill["skill_type"]).lstrip("-")
            data = " ".join(f'data-kwo-{k}="{html.escape(v)}"' for k, v in skill["attrs"]["pairs"].items())
            page = f'<div class="{cls}" {data}><h3>t</h3><p>c</p></div>'
            [block] = json.loads(vantrel.import_html(page))["blocks"]
            assert block["kind"]["skill_type"] == skill["skill_type"]
            assert block["kind"]["attrs"]["pairs"] == skill["attrs"]["pairs"]
            checked += 1
    assert checked >= 3
