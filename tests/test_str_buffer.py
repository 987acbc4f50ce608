"""A result whose first size fits the calling thread's buffer is written there and
copied into a str of its exact length and kind at the end; a result that outgrows the
buffer moves into a str of its own mid-way. Every kind, the move, a restart in a wider
kind after it, many threads at once, and buffers reused by calls of every size must
give the text the `kwo` tool writes (which never goes through a str)."""
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import vantrel
from test_cli import KWO
from test_result_str import canonical, same_layout_elsewhere

# The bytes of each thread's buffer (kWarmBytes in src/python/json_str.hpp).
BUFFER = 4 << 20
WORDS = {"ascii": "plain", "latin-1": "caf\u00e9", "bmp": "\u65e5\u20ac", "astral": "\U0001F600"}
UNIT = {"ascii": 1, "latin-1": 1, "bmp": 2, "astral": 4}

# Each operation, the tool's command for the same text, its file name, and the size of a
# source whose first size fits the buffer but whose text is about 1.5 times the buffer:
# (the first size in units a source byte, the text's length a source byte, a line).
OPS = {
    "parse": (vantrel.parse, ["compile", "--to", "json"], "doc.kwo", 8, 80, "x\n\n"),
    "import_markdown": (vantrel.import_markdown, ["import", "--to", "json"], "doc.md", 8, 78, "x\n\n"),
    "compile": (lambda s: vantrel.compile(s, "html"), ["compile", "--to", "html"], "doc.kwo",
                1.5, 3.5, '<&> "x" <&>\n'),
}


def tool_text(args, name, source, tmp_path):
    path = tmp_path / name
    path.write_text(source, encoding="utf-8")
    out = subprocess.run([KWO, *args, str(path)], capture_output=True, check=True).stdout
    return out.decode("utf-8").rstrip("\n")


def past_the_buffer(op, kind):
    """A source of `kind` for `op` whose text outgrows the buffer, the word of its kind
    first and last."""
    _, _, _, first, grows, line = OPS[op]
    units = BUFFER // UNIT[kind]
    lines = int(1.5 * units / grows / len(line))
    assert first * lines * len(line) < units  # written into the buffer first
    word = WORDS[kind]
    return f"{word}\n\n" + line * lines + f"{word}\n"


def check(text, expected):
    assert text == canonical(text)  # the narrowest kind
    assert text.isascii() == all(ord(c) < 128 for c in text)
    assert text.rstrip("\n") == expected


@pytest.mark.parametrize("kind", sorted(WORDS))
@pytest.mark.parametrize("op", sorted(OPS))
def test_text_that_outgrows_the_buffer(op, kind, tmp_path):
    fn, args, name = OPS[op][:3]
    source = past_the_buffer(op, kind)
    text = fn(source)
    assert len(text) * UNIT[kind] > BUFFER
    assert WORDS[kind] in text
    check(text, tool_text(args, name, source, tmp_path))


# An ASCII source whose text brings a wider character (a decoded reference) after the
# text has left the buffer: written again in the wider kind, whose first size fits the
# buffer once more (the source is small); and the same character early.
@pytest.mark.parametrize("late", [False, True], ids=["early", "late"])
@pytest.mark.parametrize("reference, wide", [("&eacute;", "\u00e9"), ("&euro;", "\u20ac"),
                                             ("&#x1F600;", "\U0001F600")])
def test_wider_text_after_the_buffer_was_outgrown(reference, wide, late, tmp_path):
    lines = "x\n\n" * (BUFFER // 78 // 3 * 2)  # a text of about twice the buffer in ASCII
    assert 8 * 4 * len(lines) < BUFFER
    source = lines + reference + "\n" if late else reference + "\n\n" + lines
    text = vantrel.import_markdown(source)
    assert len(text) > BUFFER and text.count(wide) == 1
    check(text, tool_text(["import", "--to", "json"], "doc.md", source, tmp_path))


def small(kind):
    return f"# {WORDS[kind]}\n\nSome *{WORDS[kind]}* here.\n"


def sequence():
    """Calls of every size and kind in turn, each reusing the buffer the one before left
    (longer or shorter, wider or narrower), and a parse error between them."""
    calls = []
    for big, little in [("astral", "ascii"), ("latin-1", "bmp"), ("bmp", "astral"), ("ascii", "latin-1")]:
        for op in sorted(OPS):
            calls.append((op, past_the_buffer(op, big)[:60_000]))
            calls.append((op, small(little)))
        calls.append(("parse", small(little) + "@skill x\n@end\n"))
    return calls


def run(call):
    op, source = call
    try:
        return OPS[op][0](source)
    except ValueError as error:
        return f"ValueError: {error}"


def test_large_then_small_then_large_calls_on_one_thread():
    calls = sequence()
    forward = [run(call) for call in calls]
    backward = [run(call) for call in reversed(calls)][::-1]
    assert forward == backward
    for (op, source), text in zip(calls, forward):
        if text.startswith("ValueError"):
            assert "legacy v1 syntax" in text
            continue
        assert text == canonical(text)
        if op != "compile":
            assert same_layout_elsewhere(text) and json.loads(text)["blocks"]


def test_threads_writing_at_once():
    calls = sequence() + [(op, past_the_buffer(op, kind)) for op in ("parse", "compile") for kind in ("ascii", "bmp")]
    expected = [run(call) for call in calls]
    with ThreadPoolExecutor(8) as pool:
        for _ in range(3):
            assert list(pool.map(run, calls)) == expected


# Memory runs out while the text is in the buffer (its str cannot be made at the end)
# or after it left the buffer (the str cannot grow): MemoryError, and the calls after it
# on the same thread give their texts. A child process under an address-space limit
# (the Markdown parser stops the process when its memory runs out: not here).
MEMORY_CHILD = """
import resource, vantrel
def vm():
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) * 1024 for line in f if line.startswith("VmSize:"))
small = "# t\\n\\nSome *caf\\u00e9* here.\\n"
medium = "\\u20ac\\n\\n" + "x\\n\\n" * 20000
want = [vantrel.parse(small), vantrel.parse(medium), vantrel.compile(medium, "html")]
fits = "x\\n\\n" * 40_000      # about 3.2 MB of text: within the buffer
outgrows = "x\\n\\n" * 160_000  # about 13 MB: past it
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
for source, room in [(fits, 2 << 20), (outgrows, 12 << 20)]:
    for fn in (vantrel.parse, lambda s: vantrel.infer(s, 2.0)):
        resource.setrlimit(resource.RLIMIT_AS, (vm() + room, hard))
        try:
            fn(source)
            print("no MemoryError")
        except MemoryError:
            pass
        finally:
            resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
        assert [vantrel.parse(small), vantrel.parse(medium), vantrel.compile(medium, "html")] == want
print("done")
"""


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="the sanitizer's allocator reserves far more address space than any limit")
@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="needs /proc and RLIMIT_AS")
def test_memory_running_out_in_and_past_the_buffer():
    result = subprocess.run([sys.executable, "-c", MEMORY_CHILD], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["done"]
