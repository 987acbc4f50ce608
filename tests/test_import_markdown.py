"""Markdown import: the JSON IR that import_markdown builds from Markdown text."""
import json
import re
import subprocess

import pytest
from hypothesis import given, settings, strategies as st

import vantrel
from irdoc import (HARD, HR, SOFT, code, codeblock, em, image, item, link, lst, para, quote, section,
                   strong, table)
from markdown_reference import DIGESTS, digest, reference_inputs
from shared_corpus import CORPUS, corpus_files, needs_corpus
from small_stack import run_on_small_stack
from test_cli import KWO
from test_result_str import WORDS, canonical

SPAN0 = {"start": 0, "end": 0}
NO_ATTRS = {"id": None, "pairs": {}}
BASE_META = {"_kwo_import_mode": "generic", "_kwo_source_format": "markdown"}
MAX_NESTING = 16  # block quotes and lists; emphasis, strong and links


def imp(source):
    return json.loads(vantrel.import_markdown(source))


def kinds(source):
    return [block["kind"] for block in imp(source)["blocks"]]


def nodes(tree):
    """Every JSON object in the tree, in document order."""
    stack = [tree]
    while stack:
        node = stack.pop()
        if isinstance(node, dict):
            yield node
            stack.extend(reversed(list(node.values())))
        elif isinstance(node, list):
            stack.extend(reversed(node))


# ---- metadata and the title rule ------------------------------------------------------

def test_empty_source_gives_only_the_import_keys():
    assert imp("") == {"metadata": BASE_META, "blocks": []}


@pytest.mark.parametrize("source, title, blocks", [
    ("# Title\n\nSome text.", "Title", [para("Some text.")]),
    ("Title\n=====\n\nx", "Title", [para("x")]),
    ("# A\n# B", "A", [section("B")]),
    ("text\n\n# A", None, [para("text"), section("A")]),
    ("# *Big* `x`", "Big x", []),
    ("# ![logo](l.png)", "logo", []),
    ("# [see **this**](u)", "see this", []),
    ("#\n# B", None, [section([]), section("B")]),
    ("## A\n\ntext", None, [section("A"), para("text")]),
    ("> # A", None, [quote(section("A"))]),
    ("- # A", None, [lst(item([], section("A")))]),
    ("---\n# A", None, [HR, section("A")]),
])
def test_title_rule(source, title, blocks):
    doc = imp(source)
    expected_meta = dict(BASE_META, **({"title": title} if title is not None else {}))
    assert doc["metadata"] == expected_meta
    assert [b["kind"] for b in doc["blocks"]] == blocks


def test_every_block_has_span_zero_and_empty_attrs():
    source = ("# T\n\n## S\n\n> q\n\n- a\n\n  ```py\n  x\n  ```\n\n| h |\n|---|\n| c |\n\n"
              "    code\n\n***\n")
    blocks = [node for node in nodes(imp(source)) if "span" in node]
    assert {b["kind"]["type"] for b in blocks} == {"Section", "BlockQuote", "List", "Paragraph",
                                                   "CodeBlock", "Table", "ThematicBreak"}
    assert all(b["span"] == SPAN0 for b in blocks)
    assert all(b["kind"].get("attrs", NO_ATTRS) == NO_ATTRS for b in blocks)
    assert all(b["kind"]["caption"] is None for b in blocks if b["kind"]["type"] == "Table")


# ---- blocks ---------------------------------------------------------------------------

@pytest.mark.parametrize("source, expected", [
    ("```sh\necho hi\n```", codeblock("echo hi\n", "sh")),
    ("```sh linenos\nx\n```", codeblock("x\n", "sh linenos")),
    ("~~~a&amp;b\nx\n~~~", codeblock("x\n", "a&b")),
    ("```\n<b>&amp;</b>\n\n```", codeblock("<b>&amp;</b>\n\n")),
    ("    indented\n      more\n", codeblock("indented\n  more\n")),
    ("```", codeblock("")),
])
def test_code_blocks(source, expected):
    assert kinds(source) == [expected]


@pytest.mark.parametrize("source, expected", [
    ("1. a\n2. b", lst(["a"], ["b"], ordered=True)),
    ("3. a", lst(["a"], ordered=True)),
    ("* a\n* b", lst(["a"], ["b"])),
    # loose: the item's paragraphs are its children, its content stays empty
    ("- a\n\n  b\n- c", lst(item([], para("a"), para("b")), item([], para("c")))),
    ("- a\n  - b\n- c", lst(item(["a"], lst(["b"])), ["c"])),
    # tight, with a block quote: only the item's own paragraph is transparent
    ("- a\n  > b", lst(item(["a"], quote(para("b"))))),
    ("- a\n  ***\n  b", lst(item(["a", "b"], HR))),
    ("-\n- x", lst([], ["x"])),
])
def test_lists(source, expected):
    assert kinds(source) == [expected]


@pytest.mark.parametrize("source, expected", [
    ("> a\n> b", [quote(para("a", SOFT, "b"))]),
    ("> a\n>\n> > b", [quote(para("a"), quote(para("b")))]),
    ("> a\nlazy", [quote(para("a", SOFT, "lazy"))]),
    ("a\n\n---\n\nb", [para("a"), HR, para("b")]),
    ("<div>\n*x*\n</div>\n\nafter", [para("*x*"), para("after")]),
    ("<!-- c -->", []),
])
def test_quotes_breaks_and_html_blocks(source, expected):
    assert kinds(source) == expected


@pytest.mark.parametrize("source, expected", [
    # Raw HTML is read by the HTML importer: blocks keep their text and structure.
    ("<h3 name=\"q\">\nWhy?\n</h3>\n\nBecause.", [section("\nWhy?\n"), para("Because.")]),
    ("<details><summary>Why?</summary>\n\nBecause.\n\n</details>", [para("Why?", "\n"), para("Because.")]),
    ("<p>a <i>b</i></p>", [para("a ", em("b"))]),
    # Inline tags open emphasis, strong and links until their closing tag or the
    # end of the paragraph; images and breaks stand for themselves.
    ("<em>a *b*</em> <a href=\"/u\">l</a>", [para(em("a ", em("b")), " ", link("/u", "l"))]),
    ("<b>open\n\nnext", [para(strong("open")), para("next")]),
    ("a</b> <img src=\"i.png\" alt=\"p\">x<br>y", [para("a", " ", image("p", "i.png"), "x", HARD, "y")]),
    # A tag seen again reads the same, in any container.
    ("<a href=\"/u\">1</a> <br>\n\n> <a href=\"/u\">2</a><br><a href=\"/v\">3</a>",
     [para(link("/u", "1"), " ", HARD), quote(para(link("/u", "2"), HARD, link("/v", "3")))]),
    # Nothing that runs: script goes, unsafe addresses are not kept as links.
    ("<script>alert(1)</script>\n\nok", [para("ok")]),
])
def test_raw_html_is_read_through_the_html_importer(source, expected):
    assert kinds(source) == expected


@needs_corpus
def test_faq_in_html_headings_keeps_every_question():
    (path,) = corpus_files("markdown", "ripgrep-faq.md")
    text = path.read_text(encoding="utf-8")
    titles = [
        "".join(node.get("text", node.get("code", "")) for node in block["kind"]["title"]).strip()
        for block in imp(text)["blocks"]
        if block["kind"]["type"] == "Section"
    ]
    lines = text.splitlines()
    questions = [re.sub(r"<[^>]+>", "", lines[n + 1].strip()) for n, line in enumerate(lines) if line.startswith("<h3")]
    assert questions and all(q in titles for q in questions)


def test_table_keeps_cells_and_drops_alignment():
    source = "| a | *b* |\n|:--|--:|\n| `1` | 2 |\n| 3 |\n"
    assert kinds(source) == [table(["a", [em("b")]], [[[code("1")], "2"], ["3", []]])]


def test_table_inside_a_list_item():
    assert kinds("- | a |\n  |---|\n  | b |") == [lst(item([], table(["a"], [["b"]])))]


# ---- inlines --------------------------------------------------------------------------

@pytest.mark.parametrize("source, content", [
    ("a *b* **c** `d`", ["a ", em("b"), " ", strong("c"), " ", code("d")]),
    ("**a *b* c**", [strong("a ", em("b"), " c")]),
    ('[t](http://u "title")', [link("http://u", "t")]),
    ("[t][r]\n\n[r]: /ref 'x'", [link("/ref", "t")]),
    ("<http://x.y>", [link("http://x.y", "http://x.y")]),
    ("![a *b*](i.png)", [image("a b", "i.png")]),
    ("![a `c` ![in](j)](i.png)", [image("a c in", "i.png")]),
    ("[![logo](l.png)](home)", [link("home", image("logo", "l.png"))]),
    ("x <b>y</b> z", ["x ", strong("y"), " z"]),
    ("a\nb", ["a", SOFT, "b"]),
    ("a  \nb\\\nc", ["a", HARD, "b", HARD, "c"]),
    ("&amp; &copy; \\* &#0;", ["& © * \ufffd"]),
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
    assert kinds("- [ ] todo\n- [x] done") == [lst(["[ ] todo"], ["[x] done"])]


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
    types = {node["type"] for node in nodes(imp(source)["blocks"]) if "type" in node}
    assert types <= allowed


# ---- deep nesting ---------------------------------------------------------------------

def reads_back(out):
    """The JSON IR reader (limited to 127 nested levels) reads the output back unchanged."""
    return vantrel.render(out, "json") == out


def on_small_stack(fn, *args):
    """Runs fn on a thread with a 512 KiB stack and returns its result."""
    return run_on_small_stack(lambda: fn(*args))


def innermost(kind):
    """The deepest BlockQuote or List item along first children, and how many levels led there."""
    levels = 0
    while True:
        levels += 1
        if kind["type"] == "BlockQuote":
            inner, children = kind, kind["content"]
        else:
            inner = kind["items"][0]
            children = inner["children"]
        if not children or children[0]["kind"]["type"] != kind["type"]:
            return levels, inner
        kind = children[0]["kind"]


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


@pytest.mark.parametrize("depth, text", [
    (MAX_NESTING, "deep"),
    (MAX_NESTING + 1, "deep"),
    # past the per-line marker cap the markers are text
    (40, "> > > > > > > > deep"),
])
def test_nested_quotes_past_the_cap_are_flattened(depth, text):
    [kind] = kinds("> " * depth + "deep\n")
    assert innermost(kind) == (MAX_NESTING, quote(para(text)))


@pytest.mark.parametrize("end", ["\n", ""])
@pytest.mark.parametrize("lead", range(34))
def test_the_marker_cap_holds_wherever_its_line_starts(lead, end):
    # the capped line starts at every offset of the 16-byte pieces lines are found in
    before = "x" * lead + "\n\n" if lead else ""
    *_, kind = kinds(before + "> " * 40 + "deep" + end)
    assert innermost(kind) == (MAX_NESTING, quote(para("> > > > > > > > deep")))


def test_nested_lists_past_the_cap_keep_their_items_as_paragraphs():
    [kind] = kinds("".join("  " * level + f"- L{level}\n" for level in range(20)))
    assert innermost(kind) == (MAX_NESTING, item(["L15"], *(para(f"L{n}") for n in range(16, 20))))


@pytest.mark.parametrize("source", ["- " * 40, "* " * 40, "> " + "- " * 40])
def test_long_thematic_breaks_stay_breaks(source):
    assert '"ThematicBreak"' in vantrel.import_markdown(source)


def inline_depth(node):
    """How deeply emphasis, strong and links nest in an inline."""
    deepest, stack = 0, [(node, 0)]
    while stack:
        node, depth = stack.pop()
        if node["type"] in ("Emphasis", "Strong", "Link"):
            depth += 1
            deepest = max(deepest, depth)
            stack.extend((child, depth) for child in node.get("content") or node["text"])
    return deepest


def test_nested_emphasis_past_the_cap_keeps_its_text():
    [kind] = kinds("*a **" * 12 + "[core](u)" + "** b*" * 12)
    assert max(inline_depth(node) for node in kind["content"]) == MAX_NESTING
    texts = "".join(node["text"] for node in nodes(kind) if node.get("type") == "Text")
    assert texts == "a " * 12 + "core" + " b" * 12


def plain_texts(tree):
    return "".join(node.get("text", "") for node in nodes(tree) if node.get("type") == "Text")


# An inline tag opens its container at the last level kept: emphasis inside it is
# flattened into it, and the end of that emphasis leaves the tag's container open.
@pytest.mark.parametrize("source, texts", [
    ("<em>" * 15 + "a <b>c *x* d</b> e", "a c x d e"),
    ("- " + "<em>" * 15 + "a <b>c *x* d</b> e\n- two\n\nthree", "a c x d etwothree"),
    ("> " + "<em>" * 14 + "a <b>c <i>*x* y</i> d</b> e\n\nafter", "a c x y d eafter"),
])
def test_tag_container_holding_flattened_emphasis_stays_open(source, texts):
    doc = imp(source)
    assert plain_texts(doc) == texts
    [strong] = [node for node in nodes(doc) if node.get("type") == "Strong"]
    assert plain_texts(strong).startswith("c ") and plain_texts(strong).endswith(" d")
    assert max(inline_depth(node) for node in nodes(doc) if node.get("type") in ("Emphasis", "Strong")) \
        <= MAX_NESTING


# ---- the JSON in the str ----------------------------------------------------------------

def tool_import(tmp_path, source):
    path = tmp_path / "doc.md"
    path.write_text(source, encoding="utf-8")
    return subprocess.run([KWO, "import", "--to", "json", str(path)], capture_output=True,
                          check=True).stdout.decode("utf-8")


# The JSON is written into a str of the source's kind and written again in a wider kind
# when a character reference stands for a wider character, wherever it comes: first, or
# after the str has grown many times. The tool writes the same JSON as UTF-8.
@pytest.mark.parametrize("lead", ["", "Some *text*, `code` and [a](link).\n\n- item\n\n" * 3000],
                         ids=["first", "after-growth"])
@pytest.mark.parametrize("source", [
    *WORDS.values(),
    "ascii &#xE9;", "ascii &#x100;", "ascii &#x1F600;", "caf\u00e9 &#x100;", "caf\u00e9 &#x1F600;",
    "\u0101 &#x1F600;", "\u20ac then &#xE9;", "# &#x1F600; heading\n\ntext",
    "![alt &#x1F600;](u)", "``` &#x1F600;\nx\n```", "| a |\n|---|\n| &#x100; |",
    "- a\n- &#x1F600; <em>b</em>",
])
def test_str_of_every_kind_is_the_tools_json(tmp_path, lead, source):
    text = lead + source + "\n"
    out = vantrel.import_markdown(text)
    assert out == canonical(out)
    assert out == tool_import(tmp_path, text).rstrip("\n")
    assert json.loads(out)["blocks"]


# ---- real and large inputs -------------------------------------------------------------

MARKDOWN_FILES = (corpus_files("markdown", "*") + corpus_files("skill-md", "**/*.md")
                  + corpus_files("skill-md-adversarial"))


@needs_corpus
@pytest.mark.parametrize("path", MARKDOWN_FILES, ids=lambda p: p.name)
def test_corpus_file_imports(path):
    doc = imp(path.read_text(encoding="utf-8", errors="replace"))
    assert BASE_META.items() <= doc["metadata"].items()
    assert doc["blocks"] or path.stat().st_size < 200


# Every byte as the importer wrote it when it built a document tree first: the corpus, the
# CommonMark and GFM examples and constructs where the rules meet, kept as digests.
def test_output_is_the_kept_reference():
    kept = json.loads(DIGESTS.read_text(encoding="utf-8"))
    inputs = reference_inputs()
    compared = [name for name in kept if name in inputs]
    assert [name for name in compared if digest(vantrel.import_markdown(inputs[name])) != kept[name]] == []
    assert len(compared) > (1000 if CORPUS.is_dir() else 20)


def test_fifty_megabyte_document():
    chunk = ("# Part\n\nSome *text* with a [link](http://x) and `code`.\n\n"
             "- one\n- two\n\n> quoted\n\n```sh\nls -l\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n")
    source = chunk * (50_000_000 // len(chunk) + 1)
    out = vantrel.import_markdown(source)
    assert out.count('"type": "Table"') == source.count("| a | b |")
