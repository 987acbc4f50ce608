"""The "commonmark" output: Markdown that reads back as the same document."""
import re
import sys

import pytest

import vantrel
from irdoc import code, doc, para, section
from shared_corpus import ROOT, needs_corpus

cmarkgfm = pytest.importorskip("cmarkgfm")
pytest.importorskip("markdown_it")
sys.path.insert(0, str(ROOT / "benchmarks"))
import commonmark_examples as spec  # noqa: E402


def commonmark(markdown):
    return vantrel.render(vantrel.import_markdown(markdown), "commonmark")


@pytest.mark.parametrize(
    "markdown, expected",
    [
        # Literal text stays text.
        ("\\*x\\* \\# 1\\. \\<b\\>\n", "\\*x\\* \\# 1\\. \\<b\\>\n"),
        ("a &lt;img src=x onerror=alert(1)&gt;\n", "a \\<img src\\=x onerror\\=alert\\(1\\)\\>\n"),
        # Unsafe addresses are dropped.
        ("[a](javascript:alert(1)) ![i](vbscript:x)\n", "[a](<>) ![i](<>)\n"),
        # Code fences and spans outrun the backticks inside.
        ("````\n```\n````\n", "````\n```\n````\n"),
        ("`` a`b ``\n", "``a`b``\n"),
        # Ordered-list children are indented to the marker's width; loose lists stay loose.
        ("1. a\n\n   b\n2. c\n", "1. a\n\n   b\n\n2. c\n"),
        ("- a\n  - b\n- c\n", "- a\n  - b\n- c\n"),
        # A "|" in a cell's code is escaped, or it would end the cell.
        ("| `a\\|b` |\n| --- |\n| x |\n", "| `a\\|b` |\n| --- |\n| x |\n"),
        # Emphasis inside strong does not merge with its delimiters.
        ("***a***\n", "***a***\n"),
        ("**_a_**\n", "**_a_**\n"),
        ("**a*b*c**\n", "**a*b*c**\n"),
    ],
)
def test_commonmark_writes(markdown, expected):
    assert commonmark(markdown) == expected


def test_headings_take_their_level_from_section_depth():
    built = doc(section("A", section("B")))
    assert vantrel.render(built, "commonmark") == "# A\n\n## B\n"


def test_code_span_with_a_line_feed_opens_no_block():
    out = vantrel.render(doc(para("a ", code("```\nx"))), "commonmark")
    assert spec.to_html(out) == "<p>a <code>``` x</code></p>\n"


def test_footnotes_become_definitions():
    source = "Text~a *note*~ and ~two~.\n"
    out = vantrel.compile(source, "commonmark")
    assert "[^1]" in out and "[^1]: a *note*" in out and "[^2]: two" in out


@needs_corpus
def test_spec_examples_render_the_same_html():
    results = spec.measure()
    held = sum(r[0] for r in results.values())
    same = sum(r[1] for r in results.values())
    assert same / held >= 0.95, {name: r[3] for name, r in results.items()}


SCRIPT = re.compile(r"<script|<[^>]*\son[a-z]+\s*=|javascript:", re.IGNORECASE)


@needs_corpus
@pytest.mark.parametrize("name", spec.SPEC_FILES)
def test_no_output_runs_script(name):
    hostile = [
        "<script>alert(1)</script>\n",
        "<img src=x onerror=alert(1)>\n",
        "[a](javascript:alert(1))\n",
        "&lt;script&gt;alert(1)&lt;/script&gt;\n",
        "<div onclick=\"x()\">*t*</div>\n",
    ]
    for markdown in hostile + [m for _, m in spec.examples(spec.CORPUS / name)]:
        html = spec.to_html(commonmark(markdown), unsafe=True)
        assert not SCRIPT.search(html), (markdown, html)
