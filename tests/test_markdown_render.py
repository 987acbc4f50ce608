"""Markdown rendering: document frame, every block kind, skill headings, lists, quotes, inlines."""

import pytest
import vantrel

from irdoc import (HARD, HR, SOFT, callout, code, codeblock, doc, em, footnote, image, item,
                   link, lst, media, para, quote, ref, section, semantic, skill, strong, table)
from small_stack import run_on_small_stack


def md(*blocks, **metadata):
    out = vantrel.render(doc(*blocks, **metadata), "markdown")
    assert vantrel.render(doc(*blocks, **metadata), "md") == out
    return out


# ---- document frame ------------------------------------------------------------------

@pytest.mark.parametrize("blocks, metadata, expected", [
    ((), {}, ""),
    ((), {"title": "  Guide \n"}, "# Guide\n"),
    ((), {"version": "2", "summary": "s"}, ""),  # only the title is written
    ((para("Hi"),), {"title": "T"}, "# T\n\nHi\n"),
    ((para("a"), HR, para("b")), {}, "a\n\n---\n\nb\n"),
    ((lst(),), {}, ""),                            # an empty list writes nothing
    ((para("a", HARD),), {}, "a\n"),               # trailing spaces at the very end go
    ((para("a", HARD, "b"),), {}, "a  \nb\n"),     # inner ones stay
    ((codeblock("x = 1\n\n\n", lang=None),), {}, "```\nx = 1\n```\n"),
], ids=["empty", "title-only", "other-metadata", "title-and-block", "separators", "empty-list",
        "final-trim", "hard-break-inside", "code-trailing-blank-lines"])
def test_document_frame(blocks, metadata, expected):
    assert md(*blocks, **metadata) == expected


# ---- blocks -----------------------------------------------------------------------------

@pytest.mark.parametrize("block, expected", [
    (semantic("Claim", ["It holds."], title="Main"), "**Claim:** Main\n\nIt holds.\n"),
    (semantic("Recommendation", ["Do it."]), "**Recommendation:**\n\nDo it.\n"),
    (callout("Warning", ["a", SOFT, "b"]), "> **Warning:** a\nb\n"),
    (callout("Tip", []), "> **Tip:**\n"),
    (codeblock("fn main() {}  \n", lang="rust"), "```rust\nfn main() {}\n```\n"),
    (media("Figure", "img.png"), "![](img.png)\n"),
    (media("Figure", "img.png", caption="Cap"), "![Cap](img.png)\n"),
    (media("Figure", "img.png", caption="Cap", alt="Alt"), "![Alt](img.png)\n"),
    (media("Audio", "a.mp3", caption="Intro", duration=90.0), "[Intro (90s)](a.mp3)\n"),
    (media("Audio", "a.mp3", duration=12.5), "[Audio (12s)](a.mp3)\n"),
    (media("Video", "v.mp4", duration=13.5), "[Video (14s)](v.mp4)\n"),
    (media("Video", "v.mp4", caption=[strong("Demo")]), "[**Demo**](v.mp4)\n"),
    (table([["A"], ["B"]], [[["1"], []], [["2"], ["3"], ["4"]]], caption="dropped"),
     "| A | B |\n| --- | --- |\n| 1 |  |\n| 2 | 3 | 4 |\n"),
    (table([], [[["x"]]]), "|\n|\n| x |\n"),
], ids=["semantic-titled", "semantic-untitled", "callout-multiline", "callout-empty",
        "code", "figure-bare", "figure-caption", "figure-alt-wins", "audio-duration",
        "tie-to-even-down", "tie-to-even-up", "video-caption", "table", "table-no-headers"])
def test_block(block, expected):
    assert md(block) == expected


def test_sections_deepen_headings_without_limit():
    tree = para("deep")
    for level in range(6, 0, -1):
        tree = section(f"L{level}", tree)
    out = md(tree)
    assert out.startswith("## L1\n\n### L2\n\n")
    assert "####### L6\n\ndeep\n" in out
    assert md(section("Setup", para("Body"))) == "## Setup\n\nBody\n"


def test_skill_with_steps_and_other_children():
    tree = skill("Skill", ["Use it."],
                 skill("Step", ["First"], title="dropped", order="2"),
                 skill("Step", ["Second"], para("not written")),
                 skill("Verify", ["Check."], title="dropped"),
                 title="Deploy")
    assert md(tree) == ("## Deploy\n\nUse it.\n\n### Steps\n\n2. First\n1. Second\n\n"
                        "### Verification\n\nCheck.\n")


@pytest.mark.parametrize("block, expected", [
    (skill("Skill", [], name="deploy"), "## deploy\n"),
    (skill("Skill", []), "## Skill\n"),
    (skill("Skill", [], title=[], name="x"), "##\n"),
    (skill("Step", ["Do it."], title="dropped"), "## Steps\n\nDo it.\n"),
    (skill("RedFlag", [], para("Stop.")), "## Anti-patterns\n\nStop.\n"),
    (skill("OutputContract", [], skill("Example", ["e"])), "## Expected Output\n\n### Examples\n\ne\n"),
    (section("S", skill("Step", ["s"])), "## S\n\n### Steps\n\ns\n"),
], ids=["name-attribute", "default-name", "empty-title-wins", "lone-step", "red-flag",
        "nested-headings", "step-in-section"])
def test_skill_headings(block, expected):
    assert md(block) == expected


def test_quote_prefixes_every_line():
    assert md(quote(para("a"), para("b", SOFT, "c"))) == "> a\n>\n> b\n> c\n"
    assert md(quote(section("In", para("x")))) == "> ## In\n>\n> x\n"
    assert md(quote()) == ""


# A quote drops the white space at the end of its text and writes nothing when only white
# space remains; every level takes one carriage return off the end of each of its lines.
@pytest.mark.parametrize("blocks, expected", [
    ([quote(para("a  ", SOFT))], "> a\n"),
    ([para("x"), quote(para(" \u3000")), para("y")], "x\n\ny\n"),
    ([lst(item(["a", SOFT], quote(para()))), para("b")], "- a\n\nb\n"),
    ([quote(para("a\r", SOFT, "b"))], "> a\n> b\n"),
    ([quote(quote(para("a\r\r", SOFT, "\r", SOFT, "b")))], "> > a\n> >\n> > b\n"),
    ([quote(quote(para("a"), para("b")))], "> > a\n> >\n> > b\n"),
    ([lst(item("a", para("p", SOFT)), "b")], "- a\n  p\n  \n- b\n"),
    ([quote(lst(item("a", quote(para("q", SOFT, SOFT)), para("r"))))], "> - a\n>   > q\n>   r\n"),
], ids=["quote-trailing-space", "quote-only-space", "empty-quote-in-item", "carriage-return",
        "carriage-returns-nested", "empty-line-nested", "item-child-ends-in-break",
        "quote-in-item-in-quote"])
def test_white_space_at_the_ends_of_nested_levels(blocks, expected):
    assert md(*blocks) == expected


def test_lists_number_from_one_and_indent_children():
    assert md(lst("x", "y", ordered=True)) == "1. x\n2. y\n"
    tree = lst(item("a", para("p1", SOFT, "p2"), lst("b", item("c", lst("d")), ordered=True)), "e")
    assert md(tree) == "- a\n  p1\n  p2\n  1. b\n  2. c\n    - d\n- e\n"
    # A non-list child is written at depth 2 into its own buffer, then indented.
    assert md(lst(item("a", section("S", para("x"))))) == "- a\n  ## S\n  \n  x\n"


# ---- inline markup ----------------------------------------------------------------------

@pytest.mark.parametrize("inlines, expected", [
    ([link("u", strong(em("x")))], "[***x***](u)"),
    (["See ", ref("t"), "."], "See [t](#t)."),
    (["a", footnote("note ", em("n"))], "a[^note *n*]"),
    ([image("alt", "i.png"), code("x*y")], "![alt](i.png)`x*y`"),
    (["a", SOFT, "b", HARD, "c"], "a\nb  \nc"),
    (["*not* [markup] `here`"], "*not* [markup] `here`"),
], ids=["nested-link", "reference", "footnote", "image-code", "breaks", "specials-copied"])
def test_inline_markdown(inlines, expected):
    assert md(para(*inlines)) == expected + "\n"


def _deep(depth, wrap):
    node = "core"
    for _ in range(depth):
        node = wrap(node)
    return node


def test_deep_nesting_on_a_small_stack():
    # Inline nesting comes from JSON IR, quote nesting from source; both render on a 512 KiB stack.
    quotes = "> " * 300 + "x\n"
    depth = vantrel.parse(quotes).count('"BlockQuote"')
    result = {}

    def run():
        result["inline"] = md(para(_deep(60, em)))  # as deep as JSON IR allows
        result["quotes"] = vantrel.compile(quotes, "md")

    run_on_small_stack(run)
    assert result["inline"] == "*" * 60 + "core" + "*" * 60 + "\n"
    assert result["quotes"].startswith("> " * depth) and result["quotes"].endswith("x\n")
    assert depth > 100
