"""HTML import: page metadata, block dispatch, heading groups, element readers,
chrome stripping and the kwo- class vocabulary.

Blocks are compared in a compact form (see `compact`): inlines become plain
strings or short tuples, blocks become tuples named after their element.
"""
import collections
import json
import re
import subprocess
import sys

import html5lib
import pytest
from hypothesis import given, settings, strategies as st

import vantrel
from shared_corpus import corpus_files, needs_corpus
from small_stack import run_on_small_stack

KWO = '<p class="kwo-x"></p>'  # any kwo- class switches the page into KWO mode


def inl(items):
    out = []
    for i in items:
        t = i["type"]
        if t == "Text":
            out.append(i["text"])
        elif t == "Strong":
            out.append(("b", inl(i["content"])))
        elif t == "Emphasis":
            out.append(("i", inl(i["content"])))
        elif t == "Footnote":
            out.append(("fn", inl(i["content"])))
        elif t == "Link":
            out.append(("a", i["url"], inl(i["text"])))
        elif t == "InlineCode":
            out.append(("code", i["code"]))
        elif t == "Image":
            out.append(("img", i["alt"], i["src"]))
        elif t == "Reference":
            out.append(("ref", i["target"]))
        else:
            out.append(t)
    return out


def opt(items):
    return None if items is None else inl(items)


def compact(block):
    k = block["kind"]
    t = k["type"]
    if t == "Paragraph":
        return ("p", inl(k["content"]))
    if t == "Section":
        return ("section", k["attrs"]["id"], inl(k["title"]), [compact(b) for b in k["children"]])
    if t == "List":
        items = [(inl(it["content"]), [compact(b) for b in it["children"]]) for it in k["items"]]
        return ("ol" if k["ordered"] else "ul", items)
    if t == "CodeBlock":
        return ("pre", k["lang"], k["code"])
    if t == "BlockQuote":
        return ("quote", [compact(b) for b in k["content"]])
    if t == "ThematicBreak":
        return ("hr",)
    if t == "Callout":
        return ("callout", k["callout_type"], k["attrs"]["id"], inl(k["content"]))
    if t == "SemanticBlock":
        return ("semantic", k["block_type"], k["attrs"]["id"], opt(k["title"]), inl(k["content"]))
    if t == "SkillBlock":
        return ("skill", k["skill_type"], k["attrs"]["id"], k["attrs"]["pairs"], opt(k["title"]),
                inl(k["content"]), [compact(b) for b in k["children"]])
    if t == "Table":
        return ("table", k["attrs"]["id"], opt(k["caption"]), [inl(c) for c in k["headers"]],
                [[inl(c) for c in row] for row in k["rows"]])
    if t in ("Figure", "Audio", "Video"):
        return (t.lower(), k["attrs"]["id"], opt(k["caption"]), k["src"], k["meta"])
    raise AssertionError(t)


def doc(html, strip=False):
    return json.loads(vantrel.import_html(html, strip))


def blocks(html, strip=False):
    return [compact(b) for b in doc(html, strip)["blocks"]]


def kwo_blocks(html):
    """Blocks of a page in KWO mode, without the marker paragraph."""
    return blocks(KWO + html)


def sec(title, children=(), id=None):
    return ("section", id, [title] if title else [], list(children))


# ---- metadata and mode ------------------------------------------------------------

@pytest.mark.parametrize("head, expected", [
    ("<title>  Demo page \n</title>", {"title": "Demo page"}),
    ("<title> \n\t</title>", {}),
    ('<meta name="description" content="  About it ">', {"summary": "About it"}),
    ('<meta name="description" content="">', {}),
    ('<meta name="description">', {}),
    ('<meta name="Description" content="x">', {}),
    ("<title>A &amp; <b>B</b></title>", {"title": "A & <b>B</b>"}),
    ("<title>first</title><title>second</title>", {"title": "first"}),
    ('<meta name="description" content="a"><meta name="description" content="b"><title>t</title>',
     {"summary": "a", "title": "t"}),
])
def test_page_metadata(head, expected):
    meta = doc(f"<html><head>{head}</head><body></body></html>")["metadata"]
    assert meta == {**expected, "_kwo_source_format": "html", "_kwo_import_mode": "generic"}


@pytest.mark.parametrize("html, strip, mode", [
    ("<p>x</p>", False, "generic"),
    ("<p>x</p>", True, "readability"),
    ('<!-- class="kwo- --><p>x</p>', False, "kwo-roundtrip"),
    ("<p data-x=\"class='kwo-\">x</p>", True, "kwo-roundtrip"),
    ('<p class="x kwo-note">x</p>', False, "generic"),
    ('<p CLASS="kwo-note">x</p>', False, "generic"),
    ('class="kwo-', False, "kwo-roundtrip"),
    ("kk k class='kwo-", False, "kwo-roundtrip"),
    ('<p class=kwo-note>x</p>', False, "generic"),
    ('<p class="kwo', False, "generic"),
    ('lass="kwo-x', False, "generic"),
])
def test_import_mode(html, strip, mode):
    assert doc(html, strip)["metadata"]["_kwo_import_mode"] == mode


def test_clean_html_is_import_with_stripping():
    page = "<nav>menu</nav><h1>T</h1><p>body</p><footer>f</footer>"
    assert vantrel.clean_html(page) == vantrel.import_html(page, strip_chrome=True)
    assert vantrel.import_html(page) == vantrel.import_html(page, False) != vantrel.clean_html(page)
    with pytest.raises(TypeError):
        vantrel.import_html(page, 1)


def test_every_block_has_the_empty_span():
    d = doc("<h1>a</h1><p>b</p><ul><li>c<ol><li>d</li></ol></li></ul>")

    def spans(bs):
        for b in bs:
            yield b["span"]
            k = b["kind"]
            yield from spans(k.get("children", []))
            for it in k.get("items", []):
                yield from spans(it["children"])

    assert set(map(json.dumps, spans(d["blocks"]))) == {'{"start": 0, "end": 0}'}


# ---- block dispatch -----------------------------------------------------------------

@pytest.mark.parametrize("body, expected", [
    ("plain words", []),
    ("Hello <b>world</b>", [("p", ["world"])]),
    ("<p></p><p> </p>", [("p", [" "])]),
    ("<p>a\n   b\tc</p>", [("p", ["a\n   b\tc"])]),
    ("<span>s<i>t</i></span>", [("p", ["s", ("i", ["t"])])]),
    ('<a href="/x">link</a>', [("p", ["link"])]),
    ('<img src="a.png" alt="A">', []),
    ("<script>var a = 1 < 2;</script><style>p{}</style>", []),
    ("<my-Widget>w</my-Widget><template><p>t</p></template>", [("p", ["w"])]),
    ("<hr><hr/>", [("hr",), ("hr",)]),
    ("<blockquote>loose<p>q</p><h2>in</h2><p>r</p></blockquote>",
     [("quote", [("p", ["q"]), sec("in", [("p", ["r"])])])]),
    ("<div>x<div><p>deep</p></div><main><p>m</p></main></div>", [("p", ["deep"]), ("p", ["m"])]),
    ("<aside><p>side</p></aside>", [("p", ["side"])]),
    ("<ol><li>one</li></ol><ul><li>two</li></ul>", [("ol", [(["one"], [])]), ("ul", [(["two"], [])])]),
])
def test_block_dispatch(body, expected):
    assert blocks(f"<body>{body}</body>") == expected


@pytest.mark.parametrize("body, expected", [
    ("<h1>A</h1><p>1</p><h2>B</h2><p>2</p><h1>C</h1>",
     [sec("A", [("p", ["1"]), sec("B", [("p", ["2"])])]), sec("C")]),
    ("<p>lead</p><h2>A</h2>", [("p", ["lead"]), sec("A")]),
    ("<h3>deep</h3><h1>top</h1><p>x</p>", [sec("deep"), sec("top", [("p", ["x"])])]),
    ("<h1>a</h1><h3>c</h3><h2>b</h2>", [sec("a", [sec("c"), sec("b")])]),
    ("<h3></h3><p>x</p>", [sec("", [("p", ["x"])])]),
    ('<h2 id="">e</h2><h2 id="k">f</h2>', [sec("e", id=""), sec("f", id="k")]),
    ("<h1>out</h1><header><h2>in</h2><p>x</p></header>", [sec("out", [sec("in", [("p", ["x"])])])]),
])
def test_headings_group_blocks_into_sections(body, expected):
    assert blocks(body) == expected


@pytest.mark.parametrize("body, expected", [
    # The first heading is the title, later ones become childless sections.
    ('<section id="s">drop<h2>T</h2><p>a</p><h3>U</h3><p>b</p></section>',
     [sec("T", [("p", ["a"]), sec("U"), ("p", ["b"])], id="s")]),
    ("<section><p>no title</p><div><h2>x</h2><p>y</p></div></section>",
     [("section", None, [], [("p", ["no title"]), sec("x", [("p", ["y"])])])]),
])
def test_section_element(body, expected):
    assert blocks(body) == expected


# ---- element readers -------------------------------------------------------------------

@pytest.mark.parametrize("table, expected", [
    # The parser adds a body, so a th row is a row without data cells.
    ("<table><tr><th>h</th></tr><tr><td>a</td><td>b</td></tr></table>",
     ("table", None, None, [], [[], [["a"], ["b"]]])),
    ('<table id="t"><caption> </caption><thead><tr><th>x</th><th></th></tr><tr><th>no</th></tr>'
     "</thead><tbody><tr><td>1</td><th>skip</th></tr></tbody></table>",
     ("table", "t", [" "], [["x"], []], [[["1"]]])),
    ("<table><caption></caption><thead><tr><th>h</th></tr></thead>"
     "<tfoot><tr><td>f</td></tr><tr><th>none</th></tr></tfoot></table>",
     ("table", None, None, [["h"]], [[["f"]]])),
    ("<table><tbody><tr><td><b>x</b> y</td></tr></tbody><tbody><tr><td>z</td></tr></tbody></table>",
     ("table", None, None, [], [[[("b", ["x"]), " y"]]])),
])
def test_table(table, expected):
    assert blocks(table) == [expected]


def test_nested_table_cells_count_as_cells_of_the_outer_row():
    html = "<table><tr><td>a<table><tr><td>b</td></tr></table></td></tr></table>"
    assert blocks(html) == [("table", None, None, [], [[["a", "b"], ["b"]], [["b"]]])]


@pytest.mark.parametrize("width, expected", [
    ("640", 640), ("+640", 640), ("007", 7), ("4294967295", 4294967295),
    ("640px", None), (" 640", None), ("-1", None), ("4294967296", None), ("", None), ("+", None),
])
def test_media_numbers(width, expected):
    [fig] = blocks(f'<figure><img src="a.png" width="{width}" height="5"></figure>')
    assert fig[4].get("width") == expected and fig[4]["height"] == 5


@pytest.mark.parametrize("html, expected", [
    ('<figure id="f"><div><img src="a.png" alt=""></div><figcaption>Cap <i>x</i></figcaption></figure>',
     ("figure", "f", ["Cap ", ("i", ["x"])], "a.png", {"alt": ""})),
    ("<figure><figcaption></figcaption></figure>", ("figure", None, None, "", {})),
    ('<audio><source src="b.ogg" type="audio/ogg"><p>Clip</p></audio>',
     ("audio", None, ["Clip"], "b.ogg", {"mime": "audio/ogg"})),
    ('<audio src="own.mp3"><source src="b.ogg" type="audio/ogg"></audio>',
     ("audio", None, None, "own.mp3", {"mime": "audio/ogg"})),
    ('<audio src=""><source></audio>', ("audio", None, None, "", {})),
    ('<video id="v" src="m.mp4" width="+3" height="x" poster=""><p>V</p></video>',
     ("video", "v", ["V"], "m.mp4", {"width": 3, "poster": ""})),
    ('<video><source src="m.webm"></video>', ("video", None, None, "", {})),
])
def test_media(html, expected):
    assert blocks(html) == [expected]


@pytest.mark.parametrize("html, expected", [
    ('<pre id="p"><code class="x language-py language-js">a &lt; b\n  c\n</code></pre>',
     ("pre", "py", "a < b\n  c\n")),
    ('<pre><code class="language-">x</code></pre>', ("pre", "", "x")),
    ('<pre><code class="lang-py">x</code></pre>', ("pre", None, "x")),
    ("<pre>  raw <b>bold</b>\n</pre>", ("pre", None, "  raw bold\n")),
    ("<pre>a<code>in</code>b</pre>", ("pre", None, "in")),
])
def test_preformatted_code(html, expected):
    assert blocks(html) == [expected]


@pytest.mark.parametrize("html, expected", [
    ("<ul><li><p>one</p><p>two</p></li><li></li></ul>", ("ul", [(["one", "two"], []), ([], [])])),
    ("<ul><li>\n   <b>x</b> tail <ol><li>n</li></ol></li></ul>",
     ("ul", [([("b", ["x"]), " tail "], [("ol", [(["n"], [])])])])),
    ("<ol>junk<li>a<ul><li>b<ul><li>c</li></ul></li></ul></li></ol>",
     ("ol", [(["a"], [("ul", [(["b"], [("ul", [(["c"], [])])])])])])),
])
def test_list_items(html, expected):
    assert blocks(html) == [expected]


@pytest.mark.parametrize("inner, expected", [
    ("<b>a</b> <strong>b</strong>", [("b", ["a"]), " ", ("b", ["b"])]),
    ("<i>i</i><em>e</em><code>c<b>d</b></code>", [("i", ["i"]), ("i", ["e"]), ("code", "cd")]),
    ('x<br>y<img alt="A" src="s"><img>', ["x", "HardBreak", "y", ("img", "A", "s"), ("img", "", "")]),
    ('<a href="#x" class=kwo-ref>t</a><a>bare</a>', [("a", "#x", ["t"]), ("a", "", ["bare"])]),
    ("<sup class=kwo-footnote>n</sup><sup>2</sup>", ["n", "2"]),
    ("<span>s</span><u>u</u><small>m</small><mark>k</mark><abbr>a</abbr>", ["s", "u", "m", "k", "a"]),
    ("a<!-- c -->b", ["a", "b"]),
])
def test_inline_content(inner, expected):
    assert blocks(f"<p>{inner}</p>") == [("p", expected)]


@pytest.mark.parametrize("inner, expected", [
    ('<a class="x kwo-ref" href="#a">shown</a>', [("ref", "a")]),
    ('<a class="kwo-ref" href="##a">a</a>', [("ref", "#a")]),
    ('<a class="kwo-ref">a</a>', [("ref", "")]),
    ('<a class="KWO-REF" href="#a">a</a>', [("a", "#a", ["a"])]),
    ('<sup class="kwo-footnote">see <a class="kwo-ref" href="#b">b</a></sup>',
     [("fn", ["see ", ("ref", "b")])]),
])
def test_kwo_inlines(inner, expected):
    assert kwo_blocks(f"<p>{inner}</p>") == [("p", expected)]


# ---- chrome stripping ------------------------------------------------------------------

@pytest.mark.parametrize("body, expected", [
    ("<nav>n</nav><article><p>a</p></article><footer>f</footer>", [("p", ["a"])]),
    ("<article><p>1</p></article><article><p>2</p></article>", [("p", ["1"])]),
    ("<main><p>m</p><article><p>a</p></article></main>", [("p", ["a"])]),
    ('<div><p>x</p></div><div role="main"><p>r</p></div>', [("p", ["r"])]),
    ("<article><nav><p>kept</p></nav><header><h2>H</h2></header><p>x</p></article>",
     [("p", ["kept"]), sec("H", [("p", ["x"])])]),
    ('<nav>n</nav><header>h</header><footer>f</footer><aside>a</aside>'
     '<aside class=" kwo-callout kwo-note"><p>c</p></aside><div><nav><p>inner</p></nav></div><p>p</p>',
     [("p", ["c"]), ("p", ["inner"]), ("p", ["p"])]),
    ("text<!-- c --><p></p><h2>T</h2><span>s</span><script>js()</script>",
     [sec("T", [("p", ["s"])])]),
])
def test_chrome_stripping(body, expected):
    assert blocks(f"<body>{body}</body>", strip=True) == expected


# Scripts, styles, noscript fallbacks and templates contribute no text, wherever they stand.
HIDDEN = ["<script>var s = '<p>x</p>';</script>", "<style>p { color: red }</style>",
          "<noscript><b>Enable</b> JavaScript</noscript>", "<template><p>later</p></template>"]


@pytest.mark.parametrize("hidden", HIDDEN, ids=["script", "style", "noscript", "template"])
@pytest.mark.parametrize("page, expected", [
    ("<body>{h}<p>a</p>{h}</body>", [("p", ["a"])]),
    ("<body><p>a{h}b</p></body>", [("p", ["a", "b"])]),
    ("<body><div>{h}<h2>T</h2>{h}<p>a</p></div></body>", [sec("T", [("p", ["a"])])]),
    ("<body><ul><li>a{h}</li><li>{h}</li></ul></body>", [("ul", [(["a"], []), ([], [])])]),
    ("<body><table><tr><td>a{h}</td></tr></table></body>", [("table", None, None, [], [[["a"]]])]),
    ("<body><pre><code>a{h}b</code></pre></body>", [("pre", None, "ab")]),
    ("<body><p><b>a{h}</b><code>c{h}</code></p></body>", [("p", [("b", ["a"]), ("code", "c")])]),
    ("<body>{h}<nav>n</nav><article>{h}<p>a</p></article></body>", [("p", ["a"])]),
])
def test_hidden_elements_contribute_no_text(hidden, page, expected):
    html = page.replace("{h}", hidden)
    assert blocks(html) == expected
    assert blocks(html, strip=True) == expected
    assert [compact(b) for b in json.loads(vantrel.clean_html(html))["blocks"]] == expected


def test_hidden_elements_hide_their_selectors():
    html = ("<body><template><article><p>t</p></article></template><noscript><main>n</main></noscript>"
            "<div><h1>A</h1><p>a</p></div></body>")
    assert blocks(html, strip=True) == [sec("A", [("p", ["a"])])]


def test_stripped_body_groups_headings_inside_kept_containers_on_their_own():
    body = "<body><div><h2>A</h2><p>a</p></div><h3>B</h3><p>b</p></body>"
    assert blocks(body) == [sec("A", [("p", ["a"]), sec("B", [("p", ["b"])])])]
    assert blocks(body, strip=True) == [sec("A", [("p", ["a"])]), sec("B", [("p", ["b"])])]


def test_page_without_body_reads_the_root_element():
    # The head is an element like any other: its inline text becomes a paragraph.
    html = "<html><head><title>t</title></head><frameset><p>x</p></frameset></html>"
    for strip in (False, True):
        assert blocks(html, strip) == [("p", ["t"])]


def test_stripped_kwo_callout_aside_is_read_as_a_callout_in_kwo_mode():
    body = '<nav>n</nav><aside class="kwo-callout kwo-tip"><p>c</p></aside>'
    assert blocks(body, strip=True) == [("callout", "Tip", None, ["c"])]


# ---- kwo- class readers ----------------------------------------------------------------

@pytest.mark.parametrize("html, expected", [
    ('<aside class="kwo-callout kwo-warning"><p>w</p></aside>', [("callout", "Warning", None, ["w"])]),
    ('<aside class="kwo-callout" id="c"><p>n</p></aside>', [("callout", "Note", "c", ["n"])]),
    ('<aside class="kwo-tip kwo-callout kwo-info">loose<div><p>no</p></div><p>1</p><p>2</p></aside>',
     [("callout", "Tip", None, ["1"])]),
    ('<aside class="kwo-callout kwo-info">only text</aside>', [("callout", "Info", None, [])]),
    ('<aside class="kwo-warning"><p>x</p></aside>', [("p", ["x"])]),
    ('<div class="kwo-callout kwo-warning"><p>x</p></div>', [("p", ["x"])]),
])
def test_kwo_callouts(html, expected):
    assert kwo_blocks(html) == expected


@pytest.mark.parametrize("html, expected", [
    ('<div class="kwo-claim" id="c1"><strong>T</strong><strong>no</strong><p>1</p><p>2</p></div>',
     ("semantic", "Claim", "c1", ["T"], ["2"])),
    ('<div class="kwo-step kwo-claim"><p>x</p></div>', ("semantic", "Claim", None, None, ["x"])),
    ('<div class="kwo-recommendation"><strong></strong><h3>skip</h3></div>',
     ("semantic", "Recommendation", None, [], [])),
    ('<div class="kwo-skill"><h3>T</h3><p>first</p><p>second</p><h4>H</h4><h3>again</h3></div>',
     ("skill", "Skill", None, {}, ["T"], ["first"], [("p", ["second"]), sec("H"), sec("again")])),
    ('<div class="kwo-step"><p></p><p>c</p><p></p></div>', ("skill", "Step", None, {}, None, ["c"], [])),
    ('<div class="kwo-skill" data-kwo-version="2" data-x="1" data-kwo-="e" data-kwo="no" '
     'DATA-KWO-Name="n">x</div>',
     ("skill", "Skill", None, {"version": "2", "": "e", "name": "n"}, None, [], [])),
    ('<div class="kwo-skill"><div class="kwo-verify" id="v"><p>ok</p></div>'
     '<div><h2>A</h2><p>a</p></div><aside class="kwo-callout kwo-tip"><p>t</p></aside>'
     "<aside><p>s</p></aside><ul><li>l</li></ul></div>",
     ("skill", "Skill", None, {}, None, [],
      [("skill", "Verify", "v", {}, None, ["ok"], []), sec("A", [("p", ["a"])]),
       ("callout", "Tip", None, ["t"]), ("p", ["s"]), ("ul", [(["l"], [])])])),
])
def test_kwo_divs(html, expected):
    assert kwo_blocks(html) == [expected]


@pytest.mark.parametrize("cls, skill_type", [
    ("kwo-skill", "Skill"), ("kwo-step", "Step"), ("kwo-verify", "Verify"),
    ("kwo-precondition", "Precondition"), ("kwo-output-contract", "OutputContract"),
    ("kwo-decision", "Decision"), ("kwo-tool", "Tool"), ("kwo-fallback", "Fallback"),
    ("kwo-red-flag", "RedFlag"), ("kwo-example", "Example"), ("kwo-scenario", "Scenario"),
    ("kwo-template", None), ("kwo-artifact-skill", None), ("kwo-input-schema", None),
    ("kwo-binding", None), ("kwo-generate", None), ("kwo-export", None), ("KWO-SKILL", None),
])
def test_skill_class_words(cls, skill_type):
    got = kwo_blocks(f'<div class="other {cls}"><p>c</p></div>')
    if skill_type is None:
        assert got == [("p", ["c"])]
    else:
        assert got == [("skill", skill_type, None, {}, None, ["c"], [])]


def test_kwo_classes_are_plain_html_outside_kwo_mode():
    # No "class=\"kwo-" in the raw text: the class sits second in the attribute.
    html = ('<aside class="x kwo-callout"><p>c</p></aside><div class="x kwo-claim"><p>d</p></div>'
            '<p><a class="x kwo-ref" href="#r">r</a><sup class="x kwo-footnote">f</sup></p>')
    assert blocks(html) == [("p", ["c"]), ("p", ["d"]), ("p", [("a", "#r", ["r"]), "f"])]


# ---- robustness ------------------------------------------------------------------------------

@pytest.mark.parametrize("opening", [
    "<span>", "<li>", "<table>", "<table><tbody><tr><td><i>x",
    '<div class="kwo-skill"><h3>t</h3><p>c</p>', "<blockquote><p>q</p>",
])
def test_deep_nesting_survives_a_small_stack(opening):
    n = 100_000 if opening in ("<span>", "<li>", "<table>") else 5_000
    page = opening * n + "end"
    for strip in (False, True):
        out = run_on_small_stack(lambda: vantrel.import_html(page, strip))
        assert "end" in out
        assert len(out) < 200 * len(page)  # nested table cells must not multiply without bound
        json.loads(out)


def test_deep_transparent_nesting_keeps_exact_content():
    page = "<div><header>" * 3000 + "<h2>T</h2><p>x</p>" + "</header></div>" * 3000 + "<p>after</p>"
    assert blocks(page) == [sec("T", [("p", ["x"]), ("p", ["after"])])]
    assert blocks("<p>" + "<span>" * 50_000 + "x</p>") == [("p", ["x"])]


def test_nesting_past_the_cap_degrades_to_flat_text():
    page = "<blockquote>" * 200 + "<p>a <b>b</b></p>"
    depth, node = 0, doc(page)["blocks"][0]
    while node["kind"]["type"] == "BlockQuote":
        depth, node = depth + 1, node["kind"]["content"][0]
    assert 10 < depth < 200
    assert compact(node) == ("p", ["a b"])


# The tree builder takes svg and math elements named select, td or th for HTML ones when
# it resets its insertion mode in a table, and then fails an assertion that aborts the
# process; the importer leaves such tags out (a foreignObject in math or an mi in svg is
# no way back to HTML). It fails another on character data at such a way back inside a
# table, which the importer writes as text. Run in a child process, so that a regression
# fails this test instead of ending the run.
@pytest.mark.parametrize("page", [
    "<table><th><svg><select><foreignObject><table></table></table>",
    "<table><td><math><select><mi><table></table></table>",
    "<table><math><td><mi><select></table>",
    "<table><math><th><mi><template></template></table>",
    "<table><svg><td><foreignObject><select></table>",
    "<table><math><foreignObject><select><mi><select><td>",
    "<math><desc><thead><annotation-xml encoding=text/html><select><select><th><tbody><section><select>"
    "<select></body>",
    "<table><svg><foreignObject><![CDATA[x]]> ",
    "<table><math><mi><![CDATA[x]]> ",
    "<table><svg><foreignObject><form><![CDATA[x]]> ",
])
def test_foreign_elements_named_like_table_parts_do_not_abort(page):
    code = "import sys, vantrel; vantrel.import_html(sys.argv[1]); vantrel.clean_html(sys.argv[1])"
    done = subprocess.run([sys.executable, "-c", code, page], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr


@pytest.mark.parametrize("junk", [
    "", "\x00", "<", "</p>", "<p", "<!--", "<![CDATA[x]]>", "\udcff".encode("utf-8", "surrogatepass").decode("utf-8", "replace"),
    "<svg><title>s</title><a>l</a></svg>", "<math><mi>x</mi></math>", "&#0;&#xD800;&bogus;",
    "<table><td>x<tr>y</table>", "<frameset>", "<p>\r\n</p>",
])
def test_malformed_markup_imports(junk):
    for strip in (False, True):
        json.loads(vantrel.import_html(junk, strip))


TAG_SOUP = st.lists(st.sampled_from([
    "<p>", "</p>", "<h2>", "</h2>", "<div>", "</div>", '<div class="kwo-skill" data-kwo-a="1">',
    '<div class="kwo-claim">', '<aside class="kwo-callout kwo-tip">', "</aside>", "<section>",
    "</section>", "<ul>", "<li>", "</ul>", "<table>", "<tr>", "<td>", "<th>", "</table>",
    "<b>", "</b>", "<em>", '<a class="kwo-ref" href="#x">', "</a>", '<sup class="kwo-footnote">',
    "<pre>", "<code>", "<blockquote>", "<nav>", "<article>", "<figure>", "<img>", "<audio>",
    "<source>", "<br>", "<hr>", "<!--", "-->", "&amp;", "text", " ", "\n", "<", ">",
]), max_size=60).map("".join)


@settings(max_examples=300, deadline=None)
@given(TAG_SOUP)
def test_any_tag_soup_imports_in_both_modes(page):
    for strip in (False, True):
        d = doc(page, strip)
        assert d["metadata"]["_kwo_source_format"] == "html"
        for block in d["blocks"]:
            compact(block)


# ---- real pages ------------------------------------------------------------------------------

PAGES = corpus_files("html", "*.html")
# On these pages the first article element is a teaser card, not the story, so
# stripping keeps the teaser: the first article wins by rule.
TEASER_FIRST = {"cnn", "engadget", "nytimes-1"}


def read_page(path):
    return path.read_text(encoding="utf-8", errors="replace")


def walk_values(node):
    if isinstance(node, dict):
        yield node
        for v in node.values():
            yield from walk_values(v)
    elif isinstance(node, list):
        for v in node:
            yield from walk_values(v)


def words(document):
    text = []
    for node in walk_values(document["blocks"]):
        if node.get("type") == "Text":
            text.append(node["text"])
        elif node.get("type") in ("InlineCode", "CodeBlock"):
            text.append(node["code"])
    return collections.Counter(re.findall(r"\w+", " ".join(text).lower()))


def link_urls(document):
    return {n["url"] for n in walk_values(document["blocks"]) if n.get("type") == "Link"}


def nav_links_outside_content(html):
    """hrefs of nav links that lie outside the content element stripping reads."""
    tree = html5lib.parse(html, namespaceHTMLElements=False)
    parents = {child: parent for parent in tree.iter() for child in parent}
    content = next((el for test in (lambda e: e.tag == "article", lambda e: e.tag == "main",
                                    lambda e: e.get("role") == "main")
                    for el in tree.iter() if test(el)), None)

    def inside_content(el):
        while el is not None:
            if el is content:
                return True
            el = parents.get(el)
        return False

    return {a.get("href") for nav in tree.iter("nav") if not inside_content(nav)
            for a in nav.iter("a") if a.get("href")}


@needs_corpus
@pytest.mark.parametrize("page", PAGES, ids=[p.stem for p in PAGES])
def test_corpus_page_imports_in_both_modes(page):
    html = read_page(page)
    full, clean = doc(html), doc(html, strip=True)
    assert full["metadata"]["_kwo_import_mode"] == "generic"
    assert clean["metadata"]["_kwo_import_mode"] == "readability"
    assert full["blocks"] and clean["blocks"]
    # Stripping never invents text.
    assert not words(clean) - words(full)


@needs_corpus
@pytest.mark.parametrize("page", [p for p in PAGES if p.stem not in TEASER_FIRST],
                         ids=[p.stem for p in PAGES if p.stem not in TEASER_FIRST])
def test_clean_html_keeps_the_article_text(page):
    reference = words(doc(read_page(page.parent / "readability-expected" / page.name)))
    kept = words(doc(read_page(page), strip=True))
    recall = sum((reference & kept).values()) / sum(reference.values())
    assert recall >= 0.95


@needs_corpus
@pytest.mark.parametrize("page", PAGES, ids=[p.stem for p in PAGES])
def test_clean_html_drops_navigation(page):
    html = read_page(page)
    nav = nav_links_outside_content(html)
    if not nav:
        pytest.skip("page has no navigation outside its content")
    full, clean = link_urls(doc(html)), link_urls(doc(html, strip=True))
    assert len(nav & full) >= len(nav) // 2
    assert len(nav & clean) <= max(2, len(nav) // 20)
