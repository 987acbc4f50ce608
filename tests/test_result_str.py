"""The JSON IR results are built straight into the returned str: the text must be the
same whatever characters it holds (ASCII, Latin-1, other BMP, astral), whatever its
size (small results are written under the interpreter lock, large ones without), and
whichever operation returns it."""
import json
import subprocess

import pytest

import vantrel
from test_cli import KWO

WORDS = {
    "ascii": "plain words",
    "escapes": 'tab\there "quoted" back\\slash \x01',
    "latin-1": "caf\u00e9 na\u00efve",
    "bmp": "\u65e5\u672c\u8a9e \u20ac",
    "astral": "smile \U0001F600 \U00010348",
}
# A small result, and one far above the size from which it is written unlocked.
REPEATS = [1, 4000]


def same_layout_elsewhere(ir):
    """The text as Python's own writer lays out the same value (two-space indentation,
    nothing escaped beyond what JSON requires): every byte checked independently."""
    return json.dumps(json.loads(ir), indent=2, ensure_ascii=False) == ir


def document(words, repeat):
    line = f"A paragraph with {words} inside."
    return "\n\n".join([f"# Title {words}"] + [line] * repeat) + "\n"


def texts(node):
    if isinstance(node, dict):
        if node.get("type") == "Text":
            yield node["text"]
        for value in node.values():
            yield from texts(value)
    elif isinstance(node, list):
        for value in node:
            yield from texts(value)


@pytest.mark.parametrize("repeat", REPEATS)
@pytest.mark.parametrize("kind", sorted(WORDS))
def test_json_results_hold_every_character(kind, repeat):
    words = WORDS[kind]
    source = document(words, repeat)
    ir = vantrel.parse(source)
    assert type(ir) is str and ir.isascii() == words.isascii()
    assert same_layout_elsewhere(ir)
    if kind != "escapes":  # the markup reads backslashes and control characters itself
        assert sum(words in t for t in texts(json.loads(ir))) == repeat + 1
    assert vantrel.compile(source, "json") == ir
    assert vantrel.render(ir, "json") == ir
    assert vantrel.infer(source, 2.0) == ir  # nothing reaches that confidence


@pytest.mark.parametrize("kind", sorted(WORDS))
def test_module_and_tool_write_the_same_bytes(kind, tmp_path):
    path = tmp_path / "doc.kwo"
    path.write_text(document(WORDS[kind], 50), encoding="utf-8")
    tool = subprocess.run([KWO, "compile", "--to", "json", str(path)], capture_output=True,
                          check=True).stdout
    module = vantrel.parse(path.read_text(encoding="utf-8")).encode("utf-8")
    assert tool.rstrip(b"\n") == module


@pytest.mark.parametrize("kind", sorted(WORDS))
def test_imports_return_the_same_text_as_their_tree(kind):
    words = WORDS[kind].replace("\x01", "")
    markdown = f"# {words}\n\n" + f"Some {words}.\n\n" * 3000
    ir = vantrel.import_markdown(markdown)
    assert ir.isascii() == words.isascii()
    assert vantrel.render(ir, "json") == ir and same_layout_elsewhere(ir)
    html = f"<html><body><h1>{words}</h1>" + f"<p>Some {words}.</p>" * 3000 + "</body></html>"
    for out in (vantrel.import_html(html), vantrel.clean_html(html), vantrel.extract(html)):
        assert vantrel.render(out, "json") == out and same_layout_elsewhere(out)
        assert out.isascii() == words.isascii()
