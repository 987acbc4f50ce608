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
        if case.keeps and not label.startswith("audit"):  # deep content is flattened, not dropped
            assert case.keeps in out, label
