"""Markdown import: the JSON IR that import_markdown builds from Markdown text."""
import json
import os
import threading
from pathlib import Path

import pytest
from hypothesis import given, settings, strategies as st

import vantrel

SPAN0 = {"start": 0, "end": 0}
NO_ATTRS = {"id": None, "pairs": {}}
BASE_META = {"_kwo_import_mode": "generic", "_kwo_source_format": "markdown"}
MAX_NESTING = 16  # block quotes and lists; emphasis, strong and links


def imp(source):
    return json.loads(vantrel.import_markdown(source))


def kinds(source):
    return [block["kind"] for block in imp(source)["blocks"]]


# ---- small builders for expected trees --------------------------------------------

def T(text):
    return {"type": "Text", "text": text}


def em(*content):
    return {"type": "Emphasis", "content": list(content)}


def strong(*content):
    return {"type": "Strong", "content": list(content)}


def code(text):
    return {"type": "InlineCode", "code": text}


def link(url, *text):
    return {"type": "Link", "text": list(text), "url": url}


def image(alt, src):
    return {"type": "Image", "alt": alt, "src": src}


SOFT = {"type": "SoftBreak"}
HARD = {"type": "HardBreak"}


def para(*content):
    return {"type": "Paragraph", "content": list(content)}


def section(*title):
    return {"type": "Section", "attrs": NO_ATTRS, "title": list(title), "children": []}


def block(kind):
    return {"kind": kind, "span": SPAN0}


def item(content=(), children=()):
    return {"content": list(content), "children": [block(k) for k in children]}


def lst(ordered, *items):
    return {"type": "List", "ordered": ordered, "items": list(items)}


def quote(*content):
    return {"type": "BlockQuote", "content": [block(k) for k in content]}


def codeblock(lang, text):
    return {"type": "CodeBlock", "lang": lang, "attrs": NO_ATTRS, "code": text}


# ---- metadata and the title rule ------------------------------------------------------

def test_empty_source_gives_only_the_import_keys():
    assert imp("") == {"metadata": BASE_META, "blocks": []}


@pytest.mark.parametrize("source, title, blocks", [
    ("# Title\n\nSome text.", "Title", [para(T("Some text."))]),
    ("Title\n=====\n\nx", "Title", [para(T("x"))]),
    ("# A\n# B", "A", [section(T("B"))]),
    ("text\n\n# A", None, [para(T("text")), section(T("A"))]),
    ("# *Big* `x`", "Big x", []),
    ("# ![logo](l.png)", "logo", []),
    ("# [see **this**](u)", "see this", []),
    ("#\n# B", None, [section(), section(T("B"))]),
    ("## A\n\ntext", None, [section(T("A")), para(T("text"))]),
    ("> # A", None, [quote(section(T("A")))]),
    ("- # A", None, [lst(False, item(children=[section(T("A"))]))]),
    ("---\n# A", None, [{"type": "ThematicBreak"}, section(T("A"))]),
])
def test_title_rule(source, title, blocks):
    doc = imp(source)
    expected_meta = dict(BASE_META, **({"title": title} if title is not None else {}))
    assert doc["metadata"] == expected_meta
    assert [b["kind"] for b in doc["blocks"]] == blocks


def test_every_block_has_span_zero_and_empty_attrs():
    source = ("# T\n\n## S\n\n> q\n\n- a\n\n  ```py\n  x\n  ```\n\n| h |\n|---|\n| c |\n\n"
              "    code\n\n***\n")
    seen = []

    def walk(node):
        if isinstance(node, dict):
            if "span" in node:
                seen.append(node["kind"]["type"])
                assert node["span"] == SPAN0
            if "attrs" in node:
                assert node["attrs"] == NO_ATTRS
            if node.get("type") == "Table":
                assert node["caption"] is None
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(imp(source))
    assert set(seen) == {"Section", "BlockQuote", "List", "Paragraph", "CodeBlock", "Table",
                         "ThematicBreak"}


# ---- blocks ---------------------------------------------------------------------------

@pytest.mark.parametrize("source, expected", [
    ("```sh\necho hi\n```", codeblock("sh", "echo hi\n")),
    ("```sh linenos\nx\n```", codeblock("sh linenos", "x\n")),
    ("~~~a&amp;b\nx\n~~~", codeblock("a&b", "x\n")),
    ("```\n<b>&amp;</b>\n\n```", codeblock(None, "<b>&amp;</b>\n\n")),
    ("    indented\n      more\n", codeblock(None, "indented\n  more\n")),
    ("```", codeblock(None, "")),
])
def test_code_blocks(source, expected):
    assert kinds(source) == [expected]


@pytest.mark.parametrize("source, expected", [
    ("1. a\n2. b", lst(True, item([T("a")]), item([T("b")]))),
    ("3. a", lst(True, item([T("a")]))),
    ("* a\n* b", lst(False, item([T("a")]), item([T("b")]))),
    # loose: the item's paragraphs are its children, its content stays empty
    ("- a\n\n  b\n- c", lst(False, item(children=[para(T("a")), para(T("b"))]),
                            item(children=[para(T("c"))]))),
    ("- a\n  - b\n- c", lst(False, item([T("a")], [lst(False, item([T("b")]))]), item([T("c")]))),
    # tight, with a block quote: only the item's own paragraph is transparent
    ("- a\n  > b", lst(False, item([T("a")], [quote(para(T("b")))]))),
    ("- a\n  ***\n  b", lst(False, item([T("a"), T("b")], [{"type": "ThematicBreak"}]))),
    ("-\n- x", lst(False, item(), item([T("x")]))),
])
def test_lists(source, expected):
    assert kinds(source) == [expected]


@pytest.mark.parametrize("source, expected", [
    ("> a\n> b", [quote(para(T("a"), SOFT, T("b")))]),
    ("> a\n>\n> > b", [quote(para(T("a")), quote(para(T("b"))))]),
    ("> a\nlazy", [quote(para(T("a"), SOFT, T("lazy")))]),
    ("a\n\n---\n\nb", [para(T("a")), {"type": "ThematicBreak"}, para(T("b"))]),
    ("<div>\n*x*\n</div>\n\nafter", [para(T("after"))]),
    ("<!-- c -->", []),
])
def test_quotes_breaks_and_html_blocks(source, expected):
    assert kinds(source) == expected


def test_table_keeps_cells_and_drops_alignment():
    source = "| a | *b* |\n|:--|--:|\n| `1` | 2 |\n| 3 |\n"
    assert kinds(source) == [{
        "type": "Table", "attrs": NO_ATTRS, "caption": None,
        "headers": [[T("a")], [em(T("b"))]],
        "rows": [[[code("1")], [T("2")]], [[T("3")], []]],
    }]


def test_table_inside_a_list_item():
    [kind] = kinds("- | a |\n  |---|\n  | b |")
    assert kind["items"][0]["children"][0]["kind"]["rows"] == [[[T("b")]]]


# ---- inlines --------------------------------------------------------------------------

@pytest.mark.parametrize("source, content", [
    ("a *b* **c** `d`", [T("a "), em(T("b")), T(" "), strong(T("c")), T(" "), code("d")]),
    ("**a *b* c**", [strong(T("a "), em(T("b")), T(" c"))]),
    ('[t](http://u "title")', [link("http://u", T("t"))]),
    ("[t][r]\n\n[r]: /ref 'x'", [link("/ref", T("t"))]),
    ("<http://x.y>", [link("http://x.y", T("http://x.y"))]),
    ("![a *b*](i.png)", [image("a b", "i.png")]),
    ("![a `c` ![in](j)](i.png)", [image("a c in", "i.png")]),
    ("[![logo](l.png)](home)", [link("home", image("logo", "l.png"))]),
    ("x <b>y</b> z", [T("x "), T("y"), T(" z")]),
    ("a\nb", [T("a"), SOFT, T("b")]),
    ("a  \nb\\\nc", [T("a"), HARD, T("b"), HARD, T("c")]),
    ("&amp; &copy; \\* &#0;", [T("& © * \ufffd")]),
])
def test_inlines(source, content):
    assert kinds(source) == [para(*content)]


@pytest.mark.parametrize("source, text", [
    ("~~gone~~", "~~gone~~"),
    ("a [^1] b", "a [^1] b"),
    ("$x^2$", "$x^2$"),
])
def test_disabled_extensions_stay_text(source, text):
    [kind] = kinds(source)
    assert "".join(node["text"] for node in kind["content"]) == text


def test_task_list_box_stays_text():
    assert kinds("- [ ] todo\n- [x] done") == [lst(False, item([T("[ ] todo")]), item([T("[x] done")]))]


def test_alert_marker_stays_text():
    [kind] = kinds("> [!NOTE]\n> careful")
    assert kind["type"] == "BlockQuote"
    assert "".join(n.get("text", "") for n in kind["content"][0]["kind"]["content"]) == "[!NOTE]careful"


@pytest.mark.parametrize("source", ["a\x00b", "a\r\nb\rc", "\ufeff# x", "\t-\t>\t*", "[" * 5000,
                                    "*a **b" * 2000, "<" * 3000 + "a", "`" * 3000 + "x" + "``" * 1000,
                                    "| a |\n|---|\n" + "| b |\n" * 2000])
def test_odd_input_imports(source):
    doc = imp(source)
    assert BASE_META.items() <= doc["metadata"].items()


MARKDOWNISH = st.text(alphabet=st.sampled_from(list("#>-*_+`~|[]()!<>:=\\&;1. \n\tab")), max_size=200)


@settings(max_examples=300, deadline=None)
@given(MARKDOWNISH)
def test_any_text_imports_to_the_allowed_variants(source):
    allowed = {"Section", "Paragraph", "CodeBlock", "BlockQuote", "List", "Table", "ThematicBreak",
               "Text", "Emphasis", "Strong", "InlineCode", "Link", "Image", "SoftBreak", "HardBreak"}
    types = []

    def walk(node):
        if isinstance(node, dict):
            if "type" in node:
                types.append(node["type"])
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(imp(source)["blocks"])
    assert set(types) <= allowed


# ---- deep nesting ---------------------------------------------------------------------

def reads_back(out):
    """The JSON IR reader (limited to 127 nested levels) reads the output back unchanged."""
    return vantrel.render(out, "json") == out


def on_small_stack(fn, *args):
    """Runs fn on a thread with a 512 KiB stack and returns its result."""
    result = {}
    old = threading.stack_size(512 * 1024)
    try:
        worker = threading.Thread(target=lambda: result.setdefault("value", fn(*args)))
        worker.start()
        worker.join()
    finally:
        threading.stack_size(old)
    assert "value" in result, "the call failed on a small stack"
    return result["value"]


def count_levels(kind, key):
    """Nesting of BlockQuote (key 'content') or List (key 'items') along the first child."""
    levels = 0
    while kind is not None:
        levels += 1
        if key == "content":
            kind = kind["content"][0]["kind"] if kind["content"] and kind["content"][0]["kind"]["type"] == "BlockQuote" else None
        else:
            children = kind["items"][0]["children"]
            kind = children[0]["kind"] if children and children[0]["kind"]["type"] == "List" else None
    return levels


N = 100_000


@pytest.mark.parametrize("name, source", [
    ("quotes", ">" * N + " end\n" + "lazy\n" * 1000),
    ("spaced quotes", "> " * N + "end\n"),
    ("bullets", "- " * N + "end\n" + "\n" * 1000),
    ("ordered", "1. " * N + "end\n"),
    ("emphasis", "*" * N + "end" + "*" * N),
    ("links", "[" * N + "end" + "](u)" * N),
    ("images", "![" * N + "end" + "](u)" * N),
    ("mixed", "> - " * (N // 2) + "end\n"),
    ("indented lists", "".join("  " * k + "- x\n" for k in range(3000)) + "end\n" + "\n" * 1000),
    # the deepest kept table cell, holding inlines nested past their cap
    ("table in deep item", "- " * 16 + "| a |\n" + " " * 32 + "|---|\n" + " " * 32 + "| "
     + "*a **" * 12 + "[end](u)" + "** b*" * 12 + " |\n"),
])
def test_deep_nesting_is_capped_on_a_small_stack(name, source):
    out = on_small_stack(vantrel.import_markdown, source)
    assert "end" in out
    assert reads_back(out)


@pytest.mark.parametrize("depth, kept", [(MAX_NESTING, MAX_NESTING), (MAX_NESTING + 1, MAX_NESTING),
                                         (40, MAX_NESTING)])
def test_nested_quotes_past_the_cap_are_flattened(depth, kept):
    [kind] = kinds("> " * depth + "deep\n")
    assert count_levels(kind, "content") == kept
    text = json.dumps(kind)
    assert '"deep"' in text or "deep" in text


def test_nested_lists_past_the_cap_keep_their_text():
    source = "".join("  " * level + f"- L{level}\n" for level in range(24))
    [kind] = kinds(source)
    assert count_levels(kind, "items") == MAX_NESTING
    text = json.dumps(kind)
    assert all(f'"L{level}"' in text for level in range(24))


def test_lines_with_too_many_container_markers_end_in_literal_text():
    [kind] = kinds("> " * 40 + "x")
    assert "> > > > > > > > x" in json.dumps(kind)


@pytest.mark.parametrize("source", ["- " * 40, "* " * 40, "> " + "- " * 40])
def test_long_thematic_breaks_stay_breaks(source):
    assert '"ThematicBreak"' in vantrel.import_markdown(source)


def test_nested_emphasis_past_the_cap_keeps_its_text():
    source = "".join(f"*a{i} **" for i in range(20)) + "core" + "".join("** b*" for _ in range(20))
    out = imp(source)
    text = json.dumps(out)
    assert all(f"a{i} " in text for i in range(20)) and "core" in text
    assert reads_back(vantrel.import_markdown(source))


# ---- real and large inputs -------------------------------------------------------------

def corpus_root():
    here = Path(__file__).resolve().parent.parent
    for root in (here.parent / "shared" / "corpus", Path("/work/shared/corpus")):
        if root.is_dir():
            return root
    return None


def corpus_files():
    root = corpus_root()
    if root is None:
        return []
    names = sorted((root / "markdown").glob("*"))
    names += sorted((root / "skill-md").glob("**/*.md")) + sorted((root / "skill-md-adversarial").glob("**/*"))
    return [p for p in names if p.is_file()]


@pytest.mark.skipif(corpus_root() is None, reason="corpus not available")
@pytest.mark.parametrize("path", corpus_files(), ids=lambda p: p.name)
def test_corpus_file_imports(path):
    doc = imp(path.read_text(encoding="utf-8", errors="replace"))
    assert BASE_META.items() <= doc["metadata"].items()
    assert doc["blocks"] or path.stat().st_size < 200


def test_fifty_megabyte_document():
    chunk = ("# Part\n\nSome *text* with a [link](http://x) and `code`.\n\n"
             "- one\n- two\n\n> quoted\n\n```sh\nls -l\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n")
    source = chunk * (50_000_000 // len(chunk) + 1)
    out = vantrel.import_markdown(source)
    assert out.count('"type": "Table"') == source.count("| a | b |")
