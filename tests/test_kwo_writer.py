"""The KWO writer (format "kwo"): what it writes, that the parser reads it back as the
same document, that formatting is idempotent, what it does with trees that have no
KWO spelling, and the corpus imported and written as KWO."""
import json
from collections import Counter
from pathlib import Path

import pytest
from hypothesis import HealthCheck, given, settings, strategies as st

import vantrel
from irdoc import (HARD, HR, SOFT, attrs, block, callout, code, codeblock, doc, em, footnote,
                   image, item, link, lst, media, para, quote, ref, section, semantic, skill,
                   strong, table)

MANY = settings(max_examples=2000, deadline=None,
                suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])


def without_spans(node):
    if isinstance(node, dict):
        return {k: without_spans(v) for k, v in node.items() if k != "span"}
    if isinstance(node, list):
        return [without_spans(v) for v in node]
    return node


def tree(ir_json):
    """The document as the JSON IR reader takes it (a duration that is not finite is
    written as null and read as absent), without spans."""
    return without_spans(json.loads(vantrel.render(ir_json, "json")))


def round_trip(ir_json):
    """The document read back from the KWO the writer makes of `ir_json`."""
    return tree(vantrel.parse(vantrel.render(ir_json, "kwo")))


def assert_formatting_settles(source):
    once = vantrel.compile(source, "kwo")
    assert vantrel.compile(once, "kwo") == once


# ---- sources the parser reads come back as they were read ----------------------------

SOURCES = [
    "#title: Deploy\n#version: 2\n\nHello **bold** and *em* and `code`.\n",
    "2 * 3 = 6 and a [bracket] (paren) and ~ and \\\\ and a\\*b\n",
    "x ![a](b and @ref[x without an end, and **never closed\n",
    "\\@step: not a step\n\n\\#key: no metadata\n\n\\> not a quote\n\n\\- not an item\n",
    "\\1. not numbered\n\n\\```\n\n\\---\n",
    "@ref[intro] opens this paragraph\n\n@someone said hello\n",
    ">not a quote\n\n  indented text\n",
    "- a\n  - b\n  text\n- \n  child of an empty item\n-\n\n1. one\n2. \n",
    "> quoted\n>\n> - item\n> > nested\n",
    "``` python title\ncode\n\n  indented\n```\n\n```\n```\n\n``` ``lang\n```\n",
    "@code[lang=sh, id=c1]\necho hi\n  indented\n",
    "@section[intro, level=2]: Setup\npara\n- item\n> quote\n```\nx\n```\n---\n",
    "@callout[type=warning]: dropped text\nline one\n  line two\n\n@callout[type=Tip]\nnote\n",
    "@table[t1]: Caption\n| A | B |\n|---|---|\n| 1 | 2 |\n| 3 |\n| | a---b |\n",
    "@figure[fig, src=a.png, alt=Logo, width=120, height=x]: The logo\n\n"
    "@video[src=v.mp4, duration=12.5, poster=p.png, mime=video/mp4]\n\n@audio[duration=inf]\n",
    "@claim[c1, refs='a b', q=' spaced ', e=, =v]: Water boils\nat 100 degrees.\n",
    "@skill[name=deploy, version=1]: Deploy\nUse it.\n@step[build]: Build\nRun.\n\nmore\n"
    "@scenario: S\n@example: E\n\\@step: literal\n@/scenario\ntail\n@/skill\n\n"
    "@step: top-level leaf\ntext\n  @callout: an indented directive\n",
    "@step: a\n\\\nstarts with a line feed\n",
    "**a \\***\n\n**b*****\n\n*a* \\*b\n",
]


@pytest.mark.parametrize("source", SOURCES)
def test_parsed_source_comes_back_as_parsed(source):
    parsed = vantrel.parse(source)
    assert round_trip(parsed) == tree(parsed)
    assert_formatting_settles(source)


def test_examples_come_back_as_parsed():
    for path in sorted((Path(__file__).resolve().parents[1] / "examples").glob("*.kwo")):
        source = path.read_text(encoding="utf-8")
        assert round_trip(vantrel.parse(source)) == tree(vantrel.parse(source)), path.name
        assert_formatting_settles(source)


# ---- the canonical layout and its escapes ---------------------------------------------

LAYOUT = [
    (doc(para("Hi"), title="T", version="2"), "#title: T\n#version: 2\n\nHi\n"),
    (doc(para("@step: x")), "\\@step: x\n"),
    (doc(para("#key: value")), "\\#key: value\n"),
    (doc(para("> q")), "\\> q\n"),
    (doc(para("- a"), para("1. b"), para("---")), "\\- a\n\n\\1. b\n\n\\---\n"),
    (doc(para("a", "*b", "[c]", "`d", "~e", "\\f")), "a\\*b\\[c]\\`d\\~e\\\\f\n"),
    (doc(para("Hi", "!", link("u", "x"))), "Hi\\![x](u)\n"),
    (doc(para("ab", "cd")), "ab\\cd\n"),
    (doc(para("  3. x")), "\\  3. x\n"),
    (doc(codeblock("x\n", "py")), "```py\nx\n\n```\n"),
    (doc({"type": "CodeBlock", "lang": "sh", "attrs": attrs("c", lang="sh"), "code": "a"}),
     "@code[c, lang=sh]\na\n"),
    (doc({"type": "Callout", "callout_type": "Warning", "attrs": attrs(type="warning"),
          "content": [{"type": "Text", "text": "Careful"}]}), "@callout[type=warning]\nCareful\n"),
    (doc(semantic("Claim", ["x"], title="T", id="c1", note=" spaced ")),
     "@claim[c1, note=' spaced ']: T\nx\n"),
    (doc(table([["A"], ["B"]], [[["1"], ["2"]]], caption="C")),
     "@table: C\n| A | B |\n|---|---|\n| 1 | 2 |\n"),
    (doc(media("Video", "v.mp4", duration=30.0, width=640)),
     "@video[src=v.mp4, width=640, duration=30]\n"),
    (doc(lst(item([], para("x")))), "- \n  x\n"),
    (doc(skill("Skill", ["Use it."], skill("Step", ["Run."], title="Build"), title="Deploy",
               name="d")),
     "@skill[name=d]: Deploy\nUse it.\n@step: Build\nRun.\n@/skill\n"),
    (doc(quote(para("a"), para("b"))), "> a\n>\n> b\n"),
]


@pytest.mark.parametrize("ir, expected", LAYOUT)
def test_canonical_layout(ir, expected):
    assert vantrel.render(ir, "kwo") == expected
    assert round_trip(ir) == tree(ir)


def test_compile_and_render_share_the_format():
    source = "#title: T\n\n@callout[type=tip]\nHi\n"
    assert vantrel.compile(source, "kwo") == vantrel.render(vantrel.parse(source), "kwo")


# ---- trees without a KWO spelling: the closest source, no text lost -------------------

LIMITS = [
    # Line breaks inside paragraphs read back as spaces.
    (doc(para("a", SOFT, "b", HARD, "c")), doc(para("a b c"))),
    # Deeper list levels read back flat under the first level.
    (doc(lst(item("a", lst(item("b", lst("c")))))), doc(lst(item("a", lst("b", "c"))))),
    # A numbered item holds no blocks: its first paragraph becomes its text, the rest follows.
    (doc(lst(item([], para("a"), para("b")), item("c"), ordered=True)),
     doc(lst("a", ordered=True), para("b"), lst("c", ordered=True))),
    # A section body cannot hold directives: they follow the section.
    (doc(section("S", callout("Note", ["n"]))), doc(section("S"), callout("Note", ["n"]))),
    # A fence line inside code stays code behind a backslash.
    (doc(codeblock("a\n```\n\nb")), doc(codeblock("a\n\\```\n\nb"))),
    # Code with attributes is an @code directive, whose "lang" attribute is the language.
    (doc(codeblock("a", "sh", id="c")),
     doc({"type": "CodeBlock", "lang": "sh", "attrs": attrs("c", lang="sh"), "code": "a"})),
    # A callout's type is read from its "type" attribute.
    (doc(callout("Tip", ["x"])),
     doc({"type": "Callout", "callout_type": "Tip", "attrs": attrs(type="tip"),
          "content": [{"type": "Text", "text": "x"}]})),
    # Blocks inside a skill block become its text lines.
    (doc(skill("Skill", [], section("S", para("p")), title="T")),
     doc(skill("Skill", ["@section: S\np"], title="T"))),
    # Metadata keys that are not words become paragraph text.
    (doc(para("x"), **{"my key": "v"}), doc(para("my key: v"), para("x"))),
]


@pytest.mark.parametrize("ir, expected", LIMITS)
def test_closest_source_for_trees_without_a_spelling(ir, expected):
    assert round_trip(ir) == tree(expected)
    assert_text_kept(ir, vantrel.parse(vantrel.render(ir, "kwo")))


def visible_text(ir_json):
    """Every character of text, code, addresses and titles that is not white space, in
    document order (metadata and attributes left out; a "|" in a table cell splits the
    cell, so bars are left out too)."""
    out = []

    def walk(node):
        if isinstance(node, dict):
            kind = node.get("type")
            if kind == "Text":
                out.append(node["text"])
            elif kind == "InlineCode":
                out.append(node["code"])
            elif kind == "Link":
                walk(node["text"])
                out.append(node["url"])
            elif kind == "Image":
                out.append(node["alt"] + node["src"])
            elif kind == "Reference":
                out.append(node["target"])
            elif kind == "CodeBlock":
                out.append(node["code"])
            else:
                for key, value in node.items():
                    if key not in ("attrs", "metadata", "span", "meta", "src"):
                        walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(json.loads(ir_json))
    return "".join(c for c in "".join(out) if not c.isspace() and c != "|")


def assert_text_kept(before_json, after_json):
    """No character is lost (the writer may move text: a skill block's own text comes
    before its children, children a block cannot hold follow it)."""
    missing = Counter(visible_text(before_json)) - Counter(visible_text(after_json))
    assert not missing, f"text lost: {''.join(missing.elements())[:80]!r}"


# ---- trees the any-tree search found losing a character or formatting twice ------------

FOUND = [
    # A reference opening a later line of a paragraph: an escape before its "@" made the
    # backslash in its target an escape; the content is written as literal text instead.
    (doc(para(em(SOFT, ref("\\")))), None),
    (doc(para(footnote(SOFT, ref("a\\")))), None),
    (doc(lst(item("a", para("b", SOFT, "> c")))), None),
    # In list item children a directive's body ran on over the blocks after it.
    (doc(lst(item([], table([], []), para(link("|\\"))))), "same"),
    (doc(lst(item([], callout("Note", ["x"]), para("y")))), "same"),
    (doc(lst(item([], callout("Note", []), quote(para("1"))))), "same"),
    (doc(lst(item([], media("Figure", "s"), quote(codeblock("1"))))), "same"),
    (doc(lst(item([], lst(item([], media("Figure", "s")), "1")))), None),
    (doc(lst(item([], quote(media("Figure", "s")), quote(para("1"))))), "same"),
    # In list item children a body line lost its leading white space.
    (doc(lst(item([], callout("Note", [" 1"])))), "same"),
    # Blocks that write nothing left an empty line or a line ending a body behind.
    (doc(lst(item([], section([]), para()), item([]))), doc(lst(item([], section([])), item([])))),
    (doc(lst(item([], quote(callout("Note", []), para())))), doc(lst(item([], quote(callout("Note", [])))))),
    (doc(lst(item([], callout("Note", []), para(em())), item("b"))),
     doc(lst(item([], callout("Note", [])), item("b")))),
    # A backslash ending a skill text line escaped the line feed before the next line.
    (doc(skill("Skill", ["\\"], callout("Note", []))), None),
    # A leaf among the blocks of a numbered item takes the blocks after the list as text.
    (doc(lst(item([], skill("Step", [])), ordered=True), quote(table([], [], caption="~", id="~"))), None),
    # Line feeds at the end of a paragraph or a title left an escape alone at the end.
    (doc(para("a)", "\n", HARD, "\n")), doc(para("a)"))),
    (doc(section(["A", SOFT, " "])), doc(section("A"))),
    # A paragraph reading as an unknown directive, last in a nested item's children, took
    # the next item of the outer list as its body.
    (doc(lst(item([], lst(item([], para(ref(""))), item("1"))))), None),
    # A row whose first cell is empty and which holds "---" reads as a separator unless
    # each "---" is broken by an escape; the escape added a "-" and broke nothing.
    (doc(table([[], "---"], [])), None),
    (doc(table(["h"], [[[], "a-----b"], [[], "--"]])), None),
    # A paragraph of ">" and a carriage return read back as an empty quote: the writer's
    # quote test did not take the carriage return as a line end, as the parser does.
    (doc(para(">\r")), "same"),
    # Deeper list levels read back in the text of the first item, where a leaf goes on
    # past its own item: the next item, a fence holding a line "@" and the outer item's
    # last paragraph were cut off at that line.
    (doc(lst(item([], lst(item([], skill("Step")), item([], codeblock("@"))), para("1")))), None),
    (doc(lst(item([], lst(item([], skill("Example", title="T"))), codeblock("a\n@", lang="a b"), para("1")))),
     None),
    (doc(lst(item([], lst(item([], lst(item([], skill("Step")))), item([], codeblock("@"), para("1")))))), None),
    # ... and a backslash ending its text was taken as an escape by the next item line.
    (doc(lst(item([], lst(item([], skill("Step", ["a\\"])), item([]))))), None),
    (doc(lst(item([], lst(item([], skill("Step", ["a\\"]))), para("1")))), None),
    (doc(lst(item([], skill("Step", ["a\\"])), item([]), ordered=True)), None),
    # In compact text the next paragraph joins the one before it, whose ending backslash
    # then escaped the line feed between them.
    (doc(lst(item([], para("a\\"), para("1")))), None),
    (doc(lst(item([], lst(item([], para("a\\"))), para("1")))), None),
    # A paragraph opening with "@", last in a deeper item's children, stood as written
    # though the text of the first item goes on after it: read back, it was escaped and
    # joined the paragraph before it, so formatting took two rounds to settle.
    (doc(lst(item([], lst(item([], para("1"), para("@")), item([]))))), None),
    # A list without items wrote nothing, and the quotes around it read back as one.
    (doc(section([], quote(media("Figure", "s")), lst(), quote(para("1")))), None),
    # A paragraph opening with "@" ended a leaf only where it is written so: in list
    # item children one is escaped unless nothing but such lines follow it.
    (doc(lst(item([], skill("Step"), para(ref("x")), codeblock("@"), para("1")))), None),
    (doc(lst(item([], skill("Step"), para(" @x"), codeblock("@"), para("1")))), None),
]


@pytest.mark.parametrize("ir, expected", FOUND)
def test_found_trees_keep_their_text_and_settle(ir, expected):
    written = vantrel.render(ir, "kwo")
    assert_text_kept(ir, vantrel.parse(written))
    assert_formatting_settles(written)
    if expected:
        assert round_trip(ir) == tree(ir if expected == "same" else expected)


# ---- properties ------------------------------------------------------------------------

KWO_TOKENS = [
    "a", "b", " ", "  ", "\n", "\n\n", "\r", "\t", "é", "*", "**", "`", "[", "]", "(", ")",
    "![", "@ref[", "~", "\\", "!", "@", "- ", "-", "1. ", "> ", ">", "```", "---", "#k: v",
    "#", ":", "|", "=", ",", "'", "@step: s", "@skill[name=x]: T", "@/skill", "@section: S",
    "@callout[type=tip]", "@table: c", "| x | y |", "|---|", "| | a---b |", "@code[lang=sh]",
    "@figure[src=a, width=3]: f", "@claim: c", "@scenario", "@/scenario", "@x", "@example[e]:",
    "\n  ", "\n  - ", "\n  @ref[x]", "[x](u)", "`c`", "*e*", "**s**", "~f~",
]


@MANY
@given(st.lists(st.sampled_from(KWO_TOKENS), max_size=40).map("".join))
def test_generated_source_comes_back_as_parsed(source):
    try:
        parsed = vantrel.parse(source)
    except ValueError:
        return  # legacy "@end" is not generated, but a token mix may still spell it
    written = vantrel.render(parsed, "kwo")
    assert tree(vantrel.parse(written)) == tree(parsed)
    assert vantrel.compile(written, "kwo") == written


# IR trees built directly, from pieces that have a KWO spelling.
WORD = st.text(alphabet="abcxyzAZ09.,:;?'\"/=#-+<>%&é日", min_size=1, max_size=6)
PLAIN = st.lists(WORD, min_size=1, max_size=3).map(" ".join)
MARKED = st.tuples(st.sampled_from("*`[~\\"), PLAIN).map("".join)
SAFE = st.text(alphabet="abcxyz09.-_/:", min_size=1, max_size=8)


def text(s):
    return {"type": "Text", "text": s}


def alternating(atoms, others, max_size=4):
    """Lists where no two non-text nodes stand side by side."""
    return st.lists(st.one_of(atoms.map(lambda s: [text(s)]),
                              st.tuples(others, atoms).map(lambda p: [p[0], text(p[1])])),
                    min_size=1, max_size=max_size).map(lambda parts: sum(parts, []))


# Code holds no mark that closes what may enclose it ("*", "]", "~").
CODE = st.text(alphabet="abc [!@#\\é", min_size=1, max_size=6).map(code)
LINK_TEXT = alternating(PLAIN, CODE, 2)
LINK = st.tuples(LINK_TEXT, SAFE).map(lambda p: {"type": "Link", "text": p[0], "url": p[1]})
EMPHASIS = alternating(PLAIN, st.one_of(CODE, LINK), 2).map(lambda c: {"type": "Emphasis", "content": c})
STRONG = alternating(PLAIN, st.one_of(CODE, LINK, EMPHASIS), 3).map(
    lambda c: {"type": "Strong", "content": c})
LEAF = st.one_of(CODE, LINK, EMPHASIS, STRONG,
                 st.tuples(PLAIN, SAFE).map(lambda p: image(*p)), SAFE.map(ref),
                 alternating(PLAIN, st.one_of(CODE, EMPHASIS, STRONG), 2).map(
                     lambda c: {"type": "Footnote", "content": c}))
INLINES = alternating(st.one_of(PLAIN, MARKED), LEAF)
# Text for places where a line may not begin with "@" (section bodies, item children).
BODY_INLINES = alternating(st.one_of(PLAIN, MARKED), st.one_of(CODE, LINK, EMPHASIS, STRONG))
LINES = st.lists(BODY_INLINES, min_size=1, max_size=3).map(
    lambda lines: sum(([text("\n")] + l if i else l for i, l in enumerate(lines)), []))
# "," splits an attribute list: attribute values hold none.
ATTR_TEXT = st.lists(st.text(alphabet="abcxyzAZ09.:;?'\"/=#-+<>%&é日", min_size=1, max_size=6),
                     min_size=1, max_size=3).map(" ".join)
KEY = st.from_regex(r"[a-z_][a-z0-9_]{0,6}", fullmatch=True).filter(lambda k: k != "id")
ATTRS = st.builds(lambda i, p: attrs(i, **p), st.none() | ATTR_TEXT,
                  st.dictionaries(KEY, st.one_of(ATTR_TEXT, st.just(""), ATTR_TEXT.map(lambda s: f" {s} "))))
MEDIA_KEYS = {"src", "alt", "width", "height", "duration", "mime", "poster", "lang", "type"}
PLAIN_ATTRS = ATTRS.filter(lambda a: not MEDIA_KEYS & set(a["pairs"]))

paragraph = INLINES.map(lambda c: {"type": "Paragraph", "content": c})
body_paragraph = BODY_INLINES.map(lambda c: {"type": "Paragraph", "content": c})
code_lines = st.lists(st.one_of(PLAIN, st.just(""), st.just("@at"), st.just("#k: v"),
                                st.just("  indented")), min_size=0, max_size=4).map("\n".join)
fence = st.builds(lambda lang, c: codeblock(c, lang), st.none() | SAFE, code_lines)
# Lines a directive body holds: none is a metadata line.
BODY_CODE = st.lists(PLAIN.filter(lambda line: not line.startswith("#")), max_size=3).map("\n".join)
body_fence = st.builds(lambda lang, c: codeblock(c, lang), st.none() | SAFE, BODY_CODE)
code_directive = st.builds(
    lambda lang, a, c: {"type": "CodeBlock", "lang": lang,
                        "attrs": {"id": a["id"], "pairs": {**a["pairs"], **({"lang": lang} if lang else {})}},
                        "code": c},
    st.none() | SAFE, PLAIN_ATTRS.filter(lambda a: a["id"] or a["pairs"]), BODY_CODE)
simple_list = st.builds(lambda items, o: lst(*[item(c) for c in items], ordered=o),
                        st.lists(st.one_of(BODY_INLINES, st.just([])), min_size=1, max_size=3), st.booleans())
bullets = st.lists(st.tuples(st.one_of(INLINES, st.just([])),
                             st.one_of(st.just([]), body_paragraph.map(lambda p: [p]),
                                       simple_list.map(lambda l: [l]))),
                   min_size=1, max_size=3).map(lambda items: lst(*[item(c, *ch) for c, ch in items]))


def stands_apart(a, b):
    same = a["type"] == b["type"]
    return not (same and a["type"] in ("Paragraph", "BlockQuote")) and not (
        same and a["type"] == "List" and a["ordered"] == b["ordered"])


section_children = st.lists(st.one_of(body_paragraph, simple_list, body_fence, st.just(HR)),
                            max_size=3).filter(lambda cs: all(stands_apart(a, b) for a, b in zip(cs, cs[1:])))
SECTION = st.builds(lambda a, t, cs: {"type": "Section", "attrs": a, "title": t, "children": [block(c) for c in cs]},
                    ATTRS, st.one_of(st.just([]), INLINES), section_children)
CALLOUT = st.builds(
    lambda t, a, c: {"type": "Callout", "callout_type": t,
                     "attrs": {"id": a["id"], "pairs": {**a["pairs"], **({"type": t.lower()} if t != "Note" else {})}},
                     "content": c},
    st.sampled_from(["Note", "Warning", "Info", "Tip"]), PLAIN_ATTRS, st.one_of(st.just([]), LINES))
SEMANTIC = st.builds(lambda k, a, t, c: {"type": "SemanticBlock", "block_type": k, "attrs": a,
                                         "title": t, "content": c},
                     st.sampled_from(["Claim", "Evidence", "Definition", "Result"]), ATTRS,
                     st.none() | INLINES, st.one_of(st.just([]), LINES))
CELL = st.one_of(st.just([]), BODY_INLINES)


def spelled_exactly(row):
    # A row that opens with an empty cell and holds "---" keeps its text only through
    # escapes, which split its text nodes.
    return not (row[0] == [] and "---" in json.dumps(row))


ROW = st.lists(CELL, min_size=1, max_size=3).filter(spelled_exactly)
TABLE = st.builds(lambda a, cap, h, rows: {"type": "Table", "attrs": a, "caption": cap, "headers": h, "rows": rows},
                  ATTRS, st.none() | INLINES, ROW, st.lists(ROW, max_size=3))
DURATION = st.floats(allow_nan=False, allow_infinity=False)  # JSON holds no infinity
META = st.fixed_dictionaries({}, optional={
    "alt": ATTR_TEXT, "width": st.integers(0, 2**32 - 1), "height": st.integers(0, 2**32 - 1),
    "duration": DURATION, "mime": SAFE, "poster": SAFE})
MEDIA = st.builds(lambda kind, a, cap, src, meta: {"type": kind, "attrs": a, "caption": cap, "src": src, "meta": meta},
                  st.sampled_from(["Figure", "Audio", "Video"]), PLAIN_ATTRS, st.none() | INLINES,
                  st.one_of(st.just(""), SAFE), META)
LEAF_SKILL = st.builds(lambda k, a, t, c: skill(k, c, title=t, id=a["id"], **a["pairs"]),
                       st.sampled_from(["Step", "Verify", "Tool", "RedFlag", "Example"]), ATTRS,
                       st.none() | INLINES, st.one_of(st.just([]), LINES))


def containers(children):
    return st.builds(lambda k, a, t, c, ch: skill(k, c, *ch, title=t, id=a["id"], **a["pairs"]),
                     st.sampled_from(["Skill", "Scenario", "ArtifactSkill"]), ATTRS,
                     st.none() | INLINES, st.one_of(st.just([]), LINES), st.lists(children, max_size=3))


SKILL = containers(st.one_of(LEAF_SKILL, containers(LEAF_SKILL)))
FLAT = st.one_of(paragraph, SECTION, CALLOUT, SEMANTIC, TABLE, MEDIA, fence, code_directive,
                 bullets, simple_list, SKILL, st.just(HR))
BLOCKS = st.recursive(st.lists(FLAT, min_size=1, max_size=3),
                      lambda inner: st.lists(st.one_of(FLAT, inner.map(lambda bs: quote(*bs))),
                                             min_size=1, max_size=3), max_leaves=6)
METADATA = st.dictionaries(KEY, PLAIN, max_size=3)


@MANY
@given(METADATA, BLOCKS)
def test_built_tree_comes_back_whole(metadata, blocks):
    ir = json.dumps({"metadata": metadata, "blocks": [block(b) for b in blocks]})
    written = vantrel.render(ir, "kwo")
    assert tree(vantrel.parse(written)) == tree(ir), written
    assert vantrel.compile(written, "kwo") == written


# Any tree at all: no failure, no text lost, and the result formats to a fixed point.
ANY_TEXT = st.text(alphabet="ab \n\t*`[]()~!@#\\->|1.:=,é", max_size=8)
ANY_INLINE = st.recursive(
    st.one_of(ANY_TEXT.map(text), ANY_TEXT.map(code), st.just(SOFT), st.just(HARD),
              st.tuples(ANY_TEXT, ANY_TEXT).map(lambda p: image(*p)), ANY_TEXT.map(ref)),
    lambda inner: st.one_of(
        st.lists(inner, max_size=3).map(lambda c: {"type": "Emphasis", "content": c}),
        st.lists(inner, max_size=3).map(lambda c: {"type": "Strong", "content": c}),
        st.lists(inner, max_size=3).map(lambda c: {"type": "Footnote", "content": c}),
        st.tuples(st.lists(inner, max_size=3), ANY_TEXT).map(lambda p: {"type": "Link", "text": p[0], "url": p[1]})),
    max_leaves=8)
ANY_INLINES = st.lists(ANY_INLINE, max_size=4)
ANY_ATTRS = st.builds(lambda i, p: attrs(i, **p), st.none() | ANY_TEXT,
                      st.dictionaries(ANY_TEXT, ANY_TEXT, max_size=2))
ANY_LEAF = st.one_of(
    ANY_INLINES.map(lambda c: {"type": "Paragraph", "content": c}),
    st.builds(lambda t, a, c: {"type": "Callout", "callout_type": t, "attrs": a, "content": c},
              st.sampled_from(["Note", "Warning", "Info", "Tip"]), ANY_ATTRS, ANY_INLINES),
    st.builds(lambda a, c, h, r: {"type": "Table", "attrs": a, "caption": c, "headers": h, "rows": r},
              ANY_ATTRS, st.none() | ANY_INLINES, st.lists(ANY_INLINES, max_size=2),
              st.lists(st.lists(ANY_INLINES, max_size=2), max_size=2)),
    st.builds(lambda l, a, c: {"type": "CodeBlock", "lang": l, "attrs": a, "code": c},
              st.none() | ANY_TEXT, ANY_ATTRS, ANY_TEXT),
    st.builds(lambda k, a, c: {"type": k, "attrs": a, "caption": c, "src": "s", "meta": {}},
              st.sampled_from(["Figure", "Audio", "Video"]), ANY_ATTRS, st.none() | ANY_INLINES),
    st.just(HR))
ANY_BLOCK = st.recursive(ANY_LEAF, lambda inner: st.one_of(
    st.lists(inner, max_size=3).map(lambda bs: quote(*bs)),
    st.builds(lambda a, t, cs: {"type": "Section", "attrs": a, "title": t, "children": [block(c) for c in cs]},
              ANY_ATTRS, ANY_INLINES, st.lists(inner, max_size=3)),
    st.builds(lambda o, items: {"type": "List", "ordered": o, "items": items}, st.booleans(),
              st.lists(st.builds(lambda c, ch: {"content": c, "children": [block(b) for b in ch]},
                                 ANY_INLINES, st.lists(inner, max_size=2)), max_size=3)),
    st.builds(lambda k, a, t, c, ch: {"type": "SkillBlock", "skill_type": k, "attrs": a, "title": t,
                                      "content": c, "children": [block(b) for b in ch]},
              st.sampled_from(["Skill", "Step", "Scenario"]), ANY_ATTRS, st.none() | ANY_INLINES,
              ANY_INLINES, st.lists(inner, max_size=3))), max_leaves=8)


@MANY
@given(st.dictionaries(ANY_TEXT, ANY_TEXT, max_size=2), st.lists(ANY_BLOCK, max_size=4))
def test_any_tree_keeps_its_text_and_formats_to_a_fixed_point(metadata, blocks):
    ir = json.dumps({"metadata": metadata, "blocks": [block(b) for b in blocks]})
    written = vantrel.render(ir, "kwo")
    assert_text_kept(ir, vantrel.parse(written))
    formatted = vantrel.compile(written, "kwo")
    assert vantrel.compile(formatted, "kwo") == formatted


# ---- the corpus, imported and written as KWO ----------------------------------------

from shared_corpus import corpus_files, needs_corpus  # noqa: E402
from test_cli import kwo  # noqa: E402


def imported(path, mode):
    text = path.read_text(encoding="utf-8", errors="replace")
    if mode == "skill-md":
        block_json = json.loads(vantrel.import_skill_md(text))
        return json.dumps({"metadata": {}, "blocks": [block_json]})
    if mode == "markdown":
        return vantrel.import_markdown(text)
    return vantrel.import_html(text, mode == "html-main")


CORPUS_CASES = (
    [(p, "markdown") for p in corpus_files("markdown")]
    + [(p, "skill-md") for p in corpus_files("skill-md") + corpus_files("skill-md-adversarial")]
    + [(p, mode) for p in corpus_files("", "**/*.html") for mode in ("html", "html-main")]
)


@needs_corpus
@pytest.mark.parametrize("path, mode", CORPUS_CASES, ids=lambda v: getattr(v, "name", v))
def test_corpus_imports_write_as_kwo_that_reads_back(path, mode):
    ir = imported(path, mode)
    written = vantrel.render(ir, "kwo")
    assert_text_kept(ir, vantrel.parse(written))
    formatted = vantrel.compile(written, "kwo")
    assert vantrel.compile(formatted, "kwo") == formatted


@needs_corpus
def test_lint_and_scan_run_on_every_corpus_file_and_its_kwo(tmp_path):
    """Each file as it is (imported by its name) and as the KWO the import writes."""
    originals, written = [], []
    for i, (path, mode) in enumerate(CORPUS_CASES):
        name = {"skill-md": "SKILL.md", "markdown": "page.md"}.get(mode, "page.html")
        folder = tmp_path / "in" / str(i)
        folder.mkdir(parents=True)
        (folder / name).write_text(path.read_text(encoding="utf-8", errors="replace"), encoding="utf-8")
        if mode != "html-main":
            originals.append(folder / name)
        out = tmp_path / "kwo" / f"{i}.kwo"
        out.parent.mkdir(exist_ok=True)
        out.write_text(vantrel.render(imported(path, mode), "kwo"), encoding="utf-8")
        written.append(out)
    for command in ("lint", "scan"):
        for files in (originals, written):
            result = kwo(command, "--json", *files)
            assert result.returncode in (0, 1), result.stderr
            assert len(json.loads(result.stdout)) == len(files)



from test_skill_md import REAL_FILES, STEP_HEADINGS, block_lines, body_lines  # noqa: E402


def words(lines):
    """The letters and digits of `lines`, in order: markup aside (a section or a list in
    a skill has no KWO spelling and comes back as its source text)."""
    return "".join(c for line in lines for c in line if c.isalnum())


@needs_corpus
@pytest.mark.parametrize("path", REAL_FILES, ids=lambda p: p.name)
def test_skill_md_through_kwo_keeps_every_line(path):
    """Import, write as KWO, export_skill_md of that source, import again: the words of
    every non-empty line of the body come back (a skill block's own text comes before
    its children, so blocks may move)."""
    text = path.read_text(encoding="utf-8")
    source = vantrel.render(imported(path, "skill-md"), "kwo")
    again = json.loads(vantrel.import_skill_md(vantrel.export_skill_md(source)))
    held = words(block_lines(again))
    # A steps section is headed "Steps" whatever its heading was.
    wanted = [line for line in body_lines(text)
              if not (line.startswith("## ") and line[3:].strip().lower() in STEP_HEADINGS)]
    # Numbered lines read as steps or as list items: the "N. " marking them goes too.
    assert not [line for line in wanted if words([line.removeprefix("N. ")]) not in held]
