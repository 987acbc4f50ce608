"""Rendering decoded JSON IR equals compiling the source, in every format; JSON IR reads back unchanged."""
import json
import pathlib

import pytest
import vantrel

FORMATS = ["html", "markdown", "md", "lml", "lml-compact", "lml-conservative", "lml-moderate",
           "lml-aggressive", "json", "commonmark", "skill-md"]

EXAMPLES = {p.stem: p.read_text(encoding="utf-8")
            for p in sorted((pathlib.Path(__file__).parent.parent / "examples").glob("*.kwo"))}

SOURCES = {
    **EXAMPLES,
    "empty": "",
    "blank-lines": "\n\n   \n",
    "inline-marks": ("#title: Ünïcödé \"quotes\" \\ back\n\n"
                     "Text with **strong *and em*** and `co\"de`, [a link](https://x.y/?a=1&b=2),\n"
                     "an ![image](i.png) and a \\*literal\\* star.\n"
                     "Tabs\tand control \u0001 and emoji 😀 and combining e\u0301.\n"),
    "lists-and-quotes": ("- one\n- two\n  - nested\n\n1. first\n2. second\n\n"
                         "> quoted *text*\n> > inner quote\n\n---\n\n```python\nx = 1\n\n```\n"),
    "skill": ("@skill[name=s, version=1]: Do things\nUse it.\n@step[order=2]: B\nsecond\n"
              "@step: A\nfirst\n@verify: Check\nok\n@example: E\nex\n@/skill\n"),
    "callouts-and-semantics": ("@callout[type=tip]\nA tip.\n\n@evidence[e1]: Data\nnumbers\n\n"
                               "@definition: Term\nmeaning\n"),
    "media": ("@figure[src=a.png, alt=A, width=10, height=20]: Cap\n"
              "@audio[src=a.mp3, duration=12.5]: Clip\n@video[src=v.mp4, duration=0.25]: V\n"),
    "sections": "@section[s1]: Outer\ntext\n@section: Inner\nmore\n",
}


@pytest.fixture(scope="module", params=sorted(SOURCES), ids=sorted(SOURCES))
def source(request):
    return SOURCES[request.param]


@pytest.mark.parametrize("fmt", FORMATS)
def test_render_of_parse_equals_compile(source, fmt):
    assert vantrel.render(vantrel.parse(source), fmt) == vantrel.compile(source, fmt)


def test_json_ir_reads_back_unchanged(source):
    ir = vantrel.parse(source)
    assert vantrel.render(ir, "json") == ir


def test_sources_cover_every_block_kind():
    kinds = set()
    for src in SOURCES.values():
        pending = json.loads(vantrel.parse(src))["blocks"]
        while pending:
            kind = pending.pop()["kind"]
            kinds.add(kind["type"])
            pending.extend(kind.get("children", []))
            if kind["type"] == "BlockQuote":
                pending.extend(kind["content"])
            for it in kind.get("items", []):
                pending.extend(it["children"])
    assert kinds >= {"Section", "Paragraph", "SemanticBlock", "Callout", "Table", "Figure", "Audio",
                     "Video", "CodeBlock", "BlockQuote", "List", "SkillBlock", "ThematicBreak"}


@pytest.mark.parametrize("text", [
    '{"metadata": {}, "blocks": []}',
    '{\n  "metadata": {\n    "title": "Demo"\n  },\n  "blocks": []\n}',
])
def test_writer_layout_is_a_fixed_point(text):
    once = vantrel.render(text, "json")
    assert vantrel.render(once, "json") == once


def test_non_finite_duration_reads_back_as_absent():
    ir = vantrel.parse("@audio[src=a.mp3, mime=audio/ogg, duration=inf]: Clip\n")
    assert '"duration": null' in ir
    meta = json.loads(vantrel.render(ir, "json"))["blocks"][0]["kind"]["meta"]
    assert meta == {"mime": "audio/ogg"}
