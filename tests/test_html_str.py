"""compile(source, "html") writes its page into the returned str as it is produced, in
the kind of the source's widest character: the page must be the one the whole-tree
renderer and the `kwo` tool write, whatever characters it holds, however large its
blocks, and whichever kind the str ends in."""
import subprocess

import pytest

import vantrel
from test_cli import KWO
from test_result_str import WORDS, canonical, document


def whole_tree_page(source):
    """The page rendered from the parsed tree (another path through the module)."""
    return vantrel.render(vantrel.parse(source), "html")


def same_page(source):
    page = vantrel.compile(source, "html")
    assert type(page) is str and page == canonical(page)  # the narrowest kind
    assert page.isascii() == all(ord(c) < 128 for c in page)
    assert page == whole_tree_page(source)
    return page


@pytest.mark.parametrize("repeat", [1, 4000])
@pytest.mark.parametrize("kind", sorted(WORDS))
def test_page_holds_every_character(kind, repeat):
    words = WORDS[kind]
    page = same_page(document(words, repeat))
    assert page.isascii() == words.isascii()
    if kind != "escapes":  # the markup reads backslashes and control characters itself
        assert page.count(words) == repeat + 1


@pytest.mark.parametrize("kind", sorted(WORDS))
def test_module_and_tool_write_the_same_page(kind, tmp_path):
    path = tmp_path / "doc.kwo"
    path.write_text(document(WORDS[kind], 300), encoding="utf-8")
    tool = subprocess.run([KWO, "compile", "--to", "html", str(path)], capture_output=True,
                          check=True).stdout
    module = vantrel.compile(path.read_text(encoding="utf-8"), "html").encode("utf-8")
    assert tool.rstrip(b"\n") == module.rstrip(b"\n")


# The widest character comes in the last block, after the str has grown many times and
# the characters were decoded from many pieces; escapes between the blocks.
@pytest.mark.parametrize("kind", sorted(WORDS))
def test_page_whose_widest_character_comes_last(kind):
    source = document('"&" <&>' * 4, 30000) + f"\nLast {WORDS[kind]}\n"
    page = same_page(source)
    assert len(page) > 2 * len(source)  # far past the str's first size (1.5 units a byte)
    assert page.endswith("</body>\n</html>\n")


# One block far larger than the piece the characters are decoded from: a code block
# and a paragraph with a character of each width at their edges and between escapes.
@pytest.mark.parametrize("wide", ["\u00e9", "\u20ac", "\U0001F600"])
def test_block_larger_than_the_buffer(wide):
    lines = "".join(f"{wide}line {i} <&> \"{wide}\"\n" for i in range(20000))
    code = f"```\n{lines}```\n"
    paragraph = " ".join(f"word{i} {wide}&" for i in range(30000))
    page = same_page(f"# {wide}\n\n{code}\n{paragraph}{wide}\n")
    assert page.count(wide) == 2 * 20000 + 30000 + 2


# The source's widest characters never reach the page (trimmed white space, an address
# that is dropped, metadata the page does not show): the str is of the narrowest kind.
@pytest.mark.parametrize("source", [
    "x\n\n\u00a0\n",                                    # Latin-1 source, ASCII page
    "\u2003\n\nx",                                      # UCS-2 source, ASCII page
    "[link](javascript:\u20ac)\n\ncaf\u00e9\n",         # UCS-2 source, Latin-1 page
    "#author: \U0001F600\n\n\u65e5\n",                  # UCS-4 source, UCS-2 page
])
def test_page_narrower_than_its_source(source):
    page = same_page(source)
    assert max(page) < max(source)


# The parse error after many blocks written: the message of the whole-tree path, and no
# page.
def test_parse_error_after_many_blocks():
    source = document("caf\u00e9", 5000) + "@skill x\n@end\n"
    with pytest.raises(ValueError) as streamed:
        vantrel.compile(source, "html")
    with pytest.raises(ValueError) as whole:
        vantrel.compile(source, "markdown")
    assert str(streamed.value) == str(whole.value) and "legacy v1 syntax" in str(streamed.value)


def test_other_formats_and_errors_are_unchanged():
    source = document("caf\u00e9", 10)
    assert vantrel.compile(source, "html-standalone").startswith("<!DOCTYPE html>")
    with pytest.raises(ValueError, match="Unknown format: HTML"):
        vantrel.compile(source, "HTML")


# The widest character only in the head (the title and the description come first),
# or only in the last of many lines of one paragraph.
@pytest.mark.parametrize("source", [
    "#title: \u00e9t\u00e9\n\nplain\n",
    "#title: x\n#summary: \U0001F600 <b>\n\nplain & more\n",
    "\n".join(["line & <more>"] * 5000) + " \u20ac\n",
    "",
])
def test_widest_character_first_or_last(source):
    same_page(source)
