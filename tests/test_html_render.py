"""HTML page rendering: frame, blocks, inlines, class vocabulary, address safety."""
import html.parser
import pathlib

import html5lib
import pytest
import vantrel
from hypothesis import given, settings
from hypothesis import strategies as st

from irdoc import (HARD, HR, SOFT, callout, code, codeblock, doc, em, footnote, image, item,
                   link, lst, media, para, quote, ref, section, semantic, skill, strong, table)

HEAD = '<!DOCTYPE html>\n<html lang="en">\n<head>\n  <meta charset="utf-8">\n'
EXAMPLES = sorted((pathlib.Path(__file__).parent.parent / "examples").glob("*.kwo"))


def page(*blocks, **metadata):
    return vantrel.render(doc(*blocks, **metadata), "html")


def body(*blocks):
    out = page(*blocks)
    start = out.index("<body>\n") + len("<body>\n")
    assert out.endswith("</body>\n</html>\n")
    return out[start:-len("</body>\n</html>\n")]


# ---- page frame --------------------------------------------------------------------

def test_empty_document_is_the_bare_frame():
    assert page() == HEAD + "  <title></title>\n</head>\n<body>\n</body>\n</html>\n"


def test_title_and_summary_are_escaped_and_description_key_is_ignored():
    out = page(title="A & B <c>", summary='say "hi"', description="unused", author="x")
    assert out == (HEAD + "  <title>A &amp; B &lt;c&gt;</title>\n"
                   '  <meta name="description" content="say &quot;hi&quot;">\n'
                   "</head>\n<body>\n</body>\n</html>\n")


# ---- blocks ------------------------------------------------------------------------

BLOCKS = [
    (para("a", SOFT, "b"), "<p>a\nb</p>\n"),
    (section("Intro", para("x"), id="intro", level="ignored"),
     '<section id="intro"><h2>Intro</h2><p>x</p>\n</section>\n'),
    (section([]), "<section><h2></h2></section>\n"),
    (semantic("Claim", "x", title="T", id="c1", refs="e"),
     '<div class="kwo-claim" id="c1"><strong>T</strong><p>x</p></div>\n'),
    (semantic("Recommendation", []), '<div class="kwo-recommendation"><p></p></div>\n'),
    (callout("Warning", "careful", id="w1"),
     '<aside class="kwo-callout kwo-warning"><p>careful</p></aside>\n'),
    (skill("Skill", "Use.", skill("OutputContract", "out"), title="Deploy", id="s", name="d"),
     '<div class="kwo-skill" id="s"><h3>Deploy</h3><p>Use.</p>'
     '<div class="kwo-output-contract"><p>out</p></div>\n</div>\n'),
    (skill("RedFlag"), '<div class="kwo-red-flag"></div>\n'),
    (table([["A"], "B"], [["1", "2", "3"], []], caption="Env", id="t"),
     '<table id="t"><caption>Env</caption><thead><tr><th>A</th><th>B</th></tr></thead>'
     "<tbody><tr><td>1</td><td>2</td><td>3</td></tr><tr></tr></tbody></table>\n"),
    (table([], []), "<table></table>\n"),
    (media("Figure", "a.png", caption="Logo", id="f", alt='"x"', width=10, height=20,
           mime="image/png", poster="p.png", duration=3.0),
     '<figure id="f"><img src="a.png" alt="&quot;x&quot;" width="10" height="20">'
     "<figcaption>Logo</figcaption></figure>\n"),
    (media("Figure", "a.png"), '<figure><img src="a.png" alt=""></figure>\n'),
    (media("Audio", "a.mp3", caption="Intro", id="a", mime="audio/mpeg", alt="x", width=1),
     '<audio controls id="a"><source src="a.mp3" type="audio/mpeg"><p>Intro</p></audio>\n'),
    (media("Audio", "a.mp3", duration=12.5), '<audio controls src="a.mp3"></audio>\n'),
    (media("Video", "v.mp4", caption="Demo", id="v", width=640, height=480, poster="p.png",
           mime="video/mp4", alt="x"),
     '<video controls src="v.mp4" id="v" width="640" height="480" poster="p.png">'
     "<p>Demo</p></video>\n"),
    (media("Video", "v.mp4"), '<video controls src="v.mp4"></video>\n'),
    (codeblock('if a < b && c > "d":\n  go()\n', lang="py", id="ignored"),
     '<pre><code class="language-py">if a &lt; b &amp;&amp; c &gt; &quot;d&quot;:\n'
     "  go()\n</code></pre>\n"),
    (codeblock(""), "<pre><code></code></pre>\n"),
    (quote(para("q"), quote()), "<blockquote>\n<p>q</p>\n<blockquote>\n</blockquote>\n"
     "</blockquote>\n"),
    (lst(item("a", lst("b")), "c", ordered=True),
     "<ol><li>a<ul><li>b</li></ul>\n</li><li>c</li></ol>\n"),
    (lst(), "<ul></ul>\n"),
    (HR, "<hr>\n"),
]


@pytest.mark.parametrize("block, expected", BLOCKS)
def test_block(block, expected):
    assert body(block) == expected


def test_only_sections_raise_the_heading_level_and_it_stops_at_h6():
    tree = section("s")
    for _ in range(6):
        tree = section("s", tree)
    headings = [tag for tag in body(tree).split("<") if tag.startswith("h")]
    assert headings == ["h2>s", "h3>s", "h4>s", "h5>s", "h6>s", "h6>s", "h6>s"]
    nested = section("top", quote(section("q")), lst(item("i", section("l"))),
                     skill("Step", [], section("k"), title="t"))
    out = body(nested)
    assert "<h3>q</h3>" in out and "<h3>l</h3>" in out and "<h3>k</h3>" in out
    assert out.count("<h3>") == 4  # the step's own title is h3 too


SKILL_CLASSES = {
    "Skill": "skill", "Step": "step", "Verify": "verify", "Precondition": "precondition",
    "OutputContract": "output-contract", "Decision": "decision", "Tool": "tool",
    "Fallback": "fallback", "RedFlag": "red-flag", "Example": "example",
    "Scenario": "scenario", "ArtifactSkill": "artifact-skill", "InputSchema": "input-schema",
    "Template": "template", "Binding": "binding", "Generate": "generate", "Export": "export",
}
SEMANTIC_TYPES = ["Claim", "Evidence", "Definition", "Theorem", "Assumption", "Result",
                  "Conclusion", "Requirement", "Recommendation"]


def test_class_vocabulary():
    for kind, word in SKILL_CLASSES.items():
        assert body(skill(kind)) == f'<div class="kwo-{word}"></div>\n'
    for kind in SEMANTIC_TYPES:
        assert body(semantic(kind, "x")).startswith(f'<div class="kwo-{kind.lower()}">')
    for kind in ["Note", "Warning", "Info", "Tip"]:
        assert body(callout(kind, "x")).startswith(
            f'<aside class="kwo-callout kwo-{kind.lower()}">')


# ---- inlines -----------------------------------------------------------------------

INLINES = [
    ("A & B <c> \"q\" it's é", "A &amp; B &lt;c&gt; &quot;q&quot; it's é"),
    (em("a", strong("b")), "<em>a<strong>b</strong></em>"),
    # Containers of leaves only, and empty ones, beside containers of containers.
    (strong("a <", code("&"), SOFT), "<strong>a &lt;<code>&amp;</code>\n</strong>"),
    (em(), "<em></em>"),
    (footnote(em("x"), "y"), '<sup class="kwo-footnote"><em>x</em>y</sup>'),
    (code("<br> & x"), "<code>&lt;br&gt; &amp; x</code>"),
    (link('https://x.org/?a=1&b="2"', "docs", em("!")),
     '<a href="https://x.org/?a=1&amp;b=&quot;2&quot;">docs<em>!</em></a>'),
    (image('a "b"', "i.png"), '<img src="i.png" alt="a &quot;b&quot;">'),
    (ref("sec<1>"), '<a class="kwo-ref" href="#sec&lt;1&gt;">sec&lt;1&gt;</a>'),
    (footnote("see ", link("u", "u")), '<sup class="kwo-footnote">see <a href="u">u</a></sup>'),
    (SOFT, "\n"),
    (HARD, "<br>\n"),
]


@pytest.mark.parametrize("inline, expected", INLINES)
def test_inline(inline, expected):
    assert body(para(inline)) == f"<p>{expected}</p>\n"
    # Between siblings, each written as it is alone.
    assert body(para("<", inline, em("z"))) == f"<p>&lt;{expected}<em>z</em></p>\n"


def test_deeply_nested_inlines_render_completely():
    # As deep as JSON IR may nest; every level is opened and closed.
    inline = "x"
    for _ in range(60):
        inline = strong(inline)
    assert body(para(inline)) == "<p>" + "<strong>" * 60 + "x" + "</strong>" * 60 + "</p>\n"


# ---- address safety ----------------------------------------------------------------

# Each address with what is written for it: the address itself, or nothing. Relative
# addresses, http, https, mailto and data addresses of raster images pass; every other
# scheme, in any case and with tabs, line breaks or controls inside, is written empty.
# Entities in document text are text: their "&" is escaped, so they never form a scheme.
ADDRESSES = [
    ("https://example.com/a?b=c", True), ("HTTP://EXAMPLE.COM", True), ("hTtPs://x", True),
    ("h\ttt\np://x", True), ("  https://x  ", True), ("mailto:a@b.c", True), ("MailTo:a@b.c", True),
    ("/relative/path", True), ("page.html", True), ("//host.example/x", True), ("?q=1", True),
    ("#frag", True), ("", True), ("javascript", True), ("notes/file:1", True),
    ("java&#x73;cript:alert(1)", True), ("javascript&colon;alert(1)", True),
    ("&#106;avascript:alert(1)", True), ("\u00a0javascript:x", True),
    ("data:image/png;base64,iVBOR", True), ("DATA:image/webp;base64,UklG", True),
    ("data:image/gif,x", True), ("data:image/jpeg;base64,/9j", True), ("data:IMAGE/PNG,x", True),
    ("da\tta:image/png,x", True), ("https:", True), ("http:x", True), ("https", True),
    ("javascript:alert(1)", False), ("  JavaScript:alert(1)", False), ("java\tscript:alert(1)", False),
    ("java\nscript:alert(1)", False), ("jav\r\nascript:x", False), ("\x01javascript:x", False),
    ("JAVASCRIPT:x", False), ("VBScript:msgbox", False), ("file:///etc/passwd", False),
    ("FILE:///etc/passwd", False), ("ms-msdt:/id PCWDiagnostic", False), ("MS-MSDT:x", False),
    ("search-ms:query=x", False), ("Search-MS:x", False), ("view-source:https://x", False),
    ("VIEW-SOURCE:x", False), ("jar:https://x!/", False), ("JAR:x", False), ("blob:https://x/1", False),
    ("Blob:x", False), ("ftp://x", False), ("tel:123", False), ("c:\\path", False),
    ("data:text/html,<script>alert(1)</script>", False), ("data:image/svg+xml,<svg/>", False),
    ("DATA:,x", False), ("data:image/png+xml,<svg/>", False), ("data:image/pngx,x", False),
    ("data:image/png ,x", False), ("data:;base64,x", False), ("data:image/jpeg2000,x", False),
    ("httpsx:x", False), ("http-x:y", False), ("httpjavascript:x", False),
]


def addresses(url):
    """Every place an address reaches the page, as (block, text expected for it)."""
    e = url.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;").replace(">", "&gt;")
    return [
        (para(link(url, "t")), f'<p><a href="{e}">t</a></p>\n'),
        (para(image("i", url)), f'<p><img src="{e}" alt="i"></p>\n'),
        (media("Figure", url), f'<figure><img src="{e}" alt=""></figure>\n'),
        (media("Audio", url), f'<audio controls src="{e}"></audio>\n'),
        (media("Audio", url, mime="a/b"),
         f'<audio controls><source src="{e}" type="a/b"></audio>\n'),
        (media("Video", url, poster=url), f'<video controls src="{e}" poster="{e}"></video>\n'),
    ]


@pytest.mark.parametrize("url, kept", ADDRESSES, ids=[repr(a) for a, _ in ADDRESSES])
def test_addresses_in_every_position(url, kept):
    for (block, _), (_, expected) in zip(addresses(url), addresses(url if kept else "")):
        assert body(block) == expected


@pytest.mark.parametrize("lang, written", [
    ("py", ' class="language-py"'), ("python title", ' class="language-python"'),
    ("x\ty", ' class="language-x"'), ("a\"b c", ' class="language-a&quot;b"'),
    ("  ", ""), ("\nx", ' class="language-x"'),
])
def test_code_language_is_one_class_word(lang, written):
    assert body(codeblock("x", lang=lang)) == f"<pre><code{written}>x</code></pre>\n"


# ---- the page parses back as built ---------------------------------------------------

VOID = {"meta", "img", "br", "hr", "source"}


class _Elements(html.parser.HTMLParser):
    """The elements of a page as the renderer wrote them: (tag, depth) in order, with
    every end tag checked against the element it closes."""

    def __init__(self):
        super().__init__()
        self.open, self.found = [], []

    def handle_starttag(self, tag, attrs):
        self.found.append((tag, len(self.open)))
        if tag not in VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        assert self.open and self.open[-1] == tag, f"</{tag}> closes {self.open[-1:]}"
        self.open.pop()


def parsed_elements(node, depth=0, out=None):
    out = [] if out is None else out
    for child in node:
        tag = child.tag.split("}")[-1]
        out.append((tag, depth))
        parsed_elements(child, depth + 1, out)
    return out


def assert_parses_as_written(text):
    written = _Elements()
    written.feed(text.split("\n", 1)[1])  # the doctype line is not an element
    written.close()
    assert written.open == []
    parser = html5lib.HTMLParser(strict=True)
    tree = parser.parse(text)
    assert parser.errors == []
    assert [tree.tag.split("}")[-1]] + [t for t, _ in parsed_elements(tree)] == \
        [t for t, _ in written.found]
    assert [(tree.tag.split("}")[-1], 0)] + [(t, d + 1) for t, d in parsed_elements(tree)] == \
        written.found


def test_every_block_kind_parses_back_as_written():
    assert_parses_as_written(page(*[b for b, _ in BLOCKS], *[para(i) for i, _ in INLINES],
                                  title="t", summary="s"))


@pytest.mark.parametrize("path", EXAMPLES, ids=lambda p: p.name)
def test_example_pages_parse_back_as_written(path):
    out = vantrel.compile(path.read_text(encoding="utf-8"), "html")
    assert_parses_as_written(out)


# Random trees: every block kind nested in every container, inlines nested in each other
# (a link holds no link or reference: an anchor inside an anchor is not HTML that a parser
# keeps in place).
WORDS = st.text(alphabet="ab <>&\"'é", max_size=6)
ANCHOR_FREE = st.one_of(WORDS, st.builds(code, WORDS), st.builds(image, WORDS, WORDS),
                        st.just(SOFT), st.just(HARD))


def nested_inlines(children):
    parts = st.lists(children, max_size=3)
    return st.one_of(parts.map(lambda c: em(*c)), parts.map(lambda c: strong(*c)),
                     parts.map(lambda c: footnote(*c)))


LINK_TEXT = st.recursive(ANCHOR_FREE, nested_inlines, max_leaves=6)
INLINE = st.recursive(
    st.one_of(ANCHOR_FREE, st.builds(ref, WORDS),
              st.builds(lambda u, c: link(u, *c), WORDS, st.lists(LINK_TEXT, max_size=2))),
    nested_inlines, max_leaves=8)
INLINE_LISTS = st.lists(INLINE, max_size=4)
LEAF_BLOCKS = st.one_of(
    st.builds(lambda c: para(*c), INLINE_LISTS),
    st.builds(semantic, st.sampled_from(SEMANTIC_TYPES), INLINE_LISTS,
              st.none() | INLINE_LISTS, st.none() | WORDS),
    st.builds(callout, st.sampled_from(["Note", "Warning", "Info", "Tip"]), INLINE_LISTS),
    st.builds(table, st.lists(INLINE_LISTS, max_size=2),
              st.lists(st.lists(INLINE_LISTS, max_size=2), max_size=2), st.none() | INLINE_LISTS),
    st.builds(media, st.sampled_from(["Figure", "Audio", "Video"]), WORDS,
              st.none() | INLINE_LISTS, mime=WORDS),
    st.builds(codeblock, WORDS, st.none() | WORDS),
    st.just(HR))


def container_blocks(children):
    kids = st.lists(children, max_size=3)
    return st.one_of(
        st.builds(lambda t, c: section(t, *c), INLINE_LISTS, kids),
        st.builds(lambda c: quote(*c), kids),
        st.builds(lambda t, c, k: skill(t, c, *k), st.sampled_from(list(SKILL_CLASSES)),
                  INLINE_LISTS, kids),
        st.builds(lambda items, o: lst(*items, ordered=o),
                  st.lists(st.builds(lambda c, k: item(c, *k), INLINE_LISTS, kids), max_size=3),
                  st.booleans()))


BLOCK_TREES = st.recursive(LEAF_BLOCKS, container_blocks, max_leaves=12)


@settings(max_examples=150, deadline=None)
@given(st.lists(BLOCK_TREES, max_size=4))
def test_any_tree_parses_back_as_written(blocks):
    assert_parses_as_written(page(*blocks))


# ---- compiled pages -----------------------------------------------------------------
# compile writes the page block by block while the source is parsed; render writes it
# from the whole document. The bytes must be the same.

COMPILED = [
    ("empty", ""),
    ("metadata only", "#title: T & U\n#summary: say \"hi\"\n"),
    ("metadata line after the header vanishes", "#title: t\n\na\n\n#k: v\n\nb\n"),
    ("blank lines and breaks", "\n\n---\n\ntext\n\n---\n"),
    ("containers at the top level", "@skill[name=a]: Title\nbody\n@step: one\n@scenario: s\n"
     "@example: e\n@/scenario\n@/skill\n> - q\n>   x\n- a\n  - b\n  > c\n1. n\n"),
    ("sections deepen headings", "@section[a]: A\ntext\n\n@section[b]: B\n- x\n  @section: C\n"),
    ("table, media, code", "@table: Cap\n| a | b |\n|---|---|\n| 1 | *2* |\n\n"
     "@figure[src=f.png, alt=F, width=3]: cap\n\n```py title\nx < y & z\n```\n"),
    ("carriage returns", "#title: t\r\n\r\npara\r\nnext\r\n- item\r\n"),
]


@pytest.mark.parametrize("source", [s for _, s in COMPILED] +
                         [p.read_text(encoding="utf-8") for p in EXAMPLES],
                         ids=[n for n, _ in COMPILED] + [p.name for p in EXAMPLES])
def test_compile_writes_the_page_render_writes(source):
    assert vantrel.compile(source, "html") == vantrel.render(vantrel.parse(source), "html")


def test_compile_reports_legacy_source_as_parse_does():
    source = "@skill[name=a]: t\n@end\n"
    with pytest.raises(Exception) as parsed:
        vantrel.parse(source)
    with pytest.raises(type(parsed.value)) as compiled:
        vantrel.compile(source, "html")
    assert str(compiled.value) == str(parsed.value)


# Scans look at sixteen bytes at a time: marks and special characters are found at every
# offset around those blocks, and lookalike bytes ("!", "@", "\" at the end) are text.
@pytest.mark.parametrize("offset", range(0, 40, 3))
@pytest.mark.parametrize("mark, written", [
    ("**b**", "<strong>b</strong>"),
    ("`c`", "<code>c</code>"),
    ("![a](i.png)", '<img src="i.png" alt="a">'),
    ("@ref[x]", '<a class="kwo-ref" href="#x">x</a>'),
    ("a & b", "a &amp; b"),
    ('"<>', "&quot;&lt;&gt;"),
    ("!@x", "!@x"),
    ("\\*x*", "*x*"),
])
def test_marks_at_every_offset(offset, mark, written):
    text = "w" * offset + mark + "é" * (offset % 5) + " tail"
    expected = "w" * offset + written + "é" * (offset % 5) + " tail"
    page = vantrel.compile(text + "\n", "html")
    assert page.endswith(f"<body>\n<p>{expected}</p>\n</body>\n</html>\n")


@settings(max_examples=200, deadline=None)
@given(st.text(alphabet="ab&<>\"'\\é\t", max_size=70))
def test_code_text_is_escaped_exactly(text):
    source = "```\n" + text + "\n```\n"
    want = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
    assert vantrel.compile(source, "html").endswith(f"<pre><code>{want}</code></pre>\n</body>\n</html>\n")
