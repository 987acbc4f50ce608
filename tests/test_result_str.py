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


def canonical(text):
    """A str equal to `text` built by the interpreter: strs of different kinds never
    compare equal, so this also checks the kind the module chose."""
    return text.encode("utf-8", "surrogatepass").decode("utf-8", "surrogatepass")


# parse writes its JSON into the str as the blocks come, in the kind of the source's
# widest character: a source whose widest characters never reach the text (trimmed
# white space) still gives a str of the narrowest kind.
@pytest.mark.parametrize("source", [
    "x\n\n\u00a0\n",                       # Latin-1 source, ASCII text
    "\u2003\n\nx",                         # UCS-2 source, ASCII text
    "caf\u00e9\n\n\u2003\n",               # UCS-2 source, Latin-1 text
    "\u65e5\n\n\u2003\n",                   # UCS-2 source, UCS-2 text
    "\u00e9\n\n\U0001F600",                # UCS-4 source, UCS-4 text
])
def test_parse_result_has_the_narrowest_kind(source):
    ir = vantrel.parse(source)
    assert ir == canonical(ir) and same_layout_elsewhere(ir)
    assert ir.isascii() == all(ord(c) < 128 for c in ir)  # the flag of an ASCII str
    assert ir == vantrel.infer(source, 2.0)  # the whole-tree writer
    assert ir == vantrel.compile(source, "json")  # streamed as parse is


# The widest character comes in the last block, after the str has grown many times;
# every kind, with escapes between the blocks.
@pytest.mark.parametrize("kind", sorted(WORDS))
def test_parse_result_whose_widest_character_comes_last(kind):
    source = document('plain "words" \\ here', 30000) + f"\nLast {WORDS[kind]}\n"
    ir = vantrel.parse(source)
    assert len(ir) > 8 * len(source) // 2  # far past the first size the str was given
    assert ir == canonical(ir) and ir == vantrel.infer(source, 2.0) == vantrel.compile(source, "json")
    assert same_layout_elsewhere(ir)


# The legacy-syntax error is found before any block is written: after many blocks
# the message is the same as for the whole-tree path, and nothing is returned.
def test_parse_error_after_many_blocks():
    source = document("words", 5000) + "@skill x\n@end\n"
    with pytest.raises(ValueError) as streamed:
        vantrel.parse(source)
    with pytest.raises(ValueError) as whole:
        vantrel.infer(source)
    with pytest.raises(ValueError) as compiled:
        vantrel.compile(source, "json")
    assert str(streamed.value) == str(whole.value) == str(compiled.value)
    assert "legacy v1 syntax" in str(streamed.value)


# The other JSON results go from their document into a str of the kind of the
# argument's widest character: a decoded reference can bring a wider one (the text is
# then written again in a wider kind), and dropped text a narrower one.
WIDER_THAN_SOURCE = [
    (vantrel.import_markdown, "plain &eacute;", "\u00e9"),
    (vantrel.import_markdown, "caf\u00e9 &euro;", "\u20ac"),
    (vantrel.import_markdown, "\u20ac &#x1F600;", "\U0001F600"),
    (vantrel.import_markdown, "&eacute;\n\n" + "Words.\n\n" * 100 + "&euro; &#x1F600;", "\U0001F600"),
    (vantrel.import_html, "<p>plain &mdash;</p>", "\u2014"),
    (lambda ir: vantrel.render(ir, "json"),
     '{"metadata": {}, "blocks": [{"kind": {"type": "Paragraph", "content": [{"type": "Text", '
     '"text": "\\u00e9 \\ud83d\\ude00"}]}, "span": {"start": 0, "end": 1}}]}', "\U0001F600"),
]


@pytest.mark.parametrize("late", [False, True], ids=["first", "last"])
@pytest.mark.parametrize("fn, source, wide", WIDER_THAN_SOURCE)
def test_result_wider_than_its_argument(fn, source, wide, late):
    if late and fn is vantrel.import_markdown:
        source = "Plain words.\n\n" * 20000 + source
    out = fn(source)
    assert wide in out and out == canonical(out) and same_layout_elsewhere(out)
    assert out.isascii() == all(ord(c) < 128 for c in out)


@pytest.mark.parametrize("wide", ["\u00e9", "\u20ac", "\U0001F600"])
def test_result_narrower_than_its_argument(wide):
    html = f"<html><head><title>t</title><style>/* {wide} */</style></head><body><p>plain</p></body></html>"
    for out in (vantrel.import_html(html), vantrel.clean_html(html)):
        assert wide not in out and out == canonical(out) and out.isascii()
