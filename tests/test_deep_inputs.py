"""Every entry point on hostile inputs finishes without crashing, on a 512 KiB thread
stack: 100,000 nesting levels in each input language (KWO quotes, lists, skill
containers and inline markers; JSON arrays and objects; Markdown quotes and lists; HTML
elements), 50 MB documents and a million markers. Their times are in
benchmarks/bench_deep_inputs.py."""
import pytest

import vantrel
from deep_inputs import CASES, entry_points
from small_stack import run_on_small_stack


@pytest.fixture(scope="module")
def keys():
    return vantrel.generate_keypair()


@pytest.mark.parametrize("case", [
    pytest.param(case, id=case.name, marks=[pytest.mark.huge] if case.huge else [])
    for case in CASES
])
def test_every_entry_point_survives(case, keys):
    text = case.build()
    for label, call in entry_points(case.language, keys):
        out = run_on_small_stack(lambda: call(text))
        assert isinstance(out, (str, bool)), label


def test_deep_html_keeps_its_innermost_text():
    out = run_on_small_stack(lambda: vantrel.import_html("<div>" * 100_000 + "<p>inner</p>"))
    assert '"text": "inner"' in out


@pytest.mark.parametrize("source", ["> " * 100_000 + "inner", "- " * 100_000 + "inner"],
                         ids=["quotes", "lists"])
def test_deep_markdown_keeps_its_innermost_text(source):
    out = run_on_small_stack(lambda: vantrel.import_markdown(source))
    assert "inner" in out
