"""Every case of tests/hostile_inputs.py (the pathological Markdown list, wide and long
tables, the same list in KWO inline syntax, HTML nested far past the depth bound) runs
once on a 512 KiB thread and gives a whole document. How long each takes, and how that
grows with the input, is printed by benchmarks/bench_hostile_inputs.py."""
import json

import pytest

import vantrel
from hostile_inputs import CASES, call
from small_stack import run_on_small_stack


@pytest.mark.parametrize("case", [
    pytest.param(case, id=case.name, marks=[pytest.mark.huge] if case.huge else [])
    for case in CASES
])
def test_hostile_input_gives_a_document(case):
    text = case.build(case.test_scale)
    out = run_on_small_stack(lambda: call(case, text))
    if case.function == "check":  # findings, not a document
        assert out.startswith("[") and out.endswith("]")
    else:
        assert out.startswith('{\n  "metadata": {') and out.endswith("\n}")


def cells(row):
    return ["".join(i["text"] for i in cell) for cell in row]


def test_wide_table_keeps_its_first_columns_and_the_rest_as_text():
    width = 300
    text = ("|" + "".join(f"h{i}|" for i in range(width)) + "\n|" + "-|" * width + "\n"
            + "|" + "".join(f"c{i}|" for i in range(width)) + "\n")
    table = json.loads(vantrel.import_markdown(text))["blocks"][0]["kind"]
    headers, row = cells(table["headers"]), cells(table["rows"][0])
    assert len(headers) == len(row) == 128
    assert headers[:127] == [f"h{i}" for i in range(127)] and row[126] == "c126"
    assert headers[127] == "|".join(f"h{i}" for i in range(127, width))
    assert row[127] == "|".join(f"c{i}" for i in range(127, width))


def test_a_table_at_the_cap_is_whole():
    text = "| " + " | ".join(f"h{i}" for i in range(128)) + " |\n|" + "---|" * 128 + "\n"
    table = json.loads(vantrel.import_markdown(text))["blocks"][0]["kind"]
    assert cells(table["headers"]) == [f"h{i}" for i in range(128)]


@pytest.mark.parametrize("text, kind, field, expected", [
    ("Some | text " * 500 + "\n\nno table\n", "Paragraph", "content", "Some | text " * 499 + "Some | text"),
    ("```\n" + "|" * 1000 + "\n|---|---|\n```\n", "CodeBlock", "code", "|" * 1000 + "\n|---|---|\n"),
    ("~~~~\n" + "a|" * 500 + "\n-|-\n~~~~\n", "CodeBlock", "code", "a|" * 500 + "\n-|-\n"),
])
def test_pipes_outside_tables_are_untouched(text, kind, field, expected):
    first = json.loads(vantrel.import_markdown(text))["blocks"][0]["kind"]
    assert first["type"] == kind
    value = first[field]
    assert (value if isinstance(value, str) else "".join(i["text"] for i in value)) == expected


@pytest.mark.parametrize("page", [
    "<div>" * 100_000 + "<h2>Title</h2><p>deep text</p>" + "</div>" * 100_000 + "<p>after</p>",
    "<ul><li>" * 100_000 + "deep text",
    "<table><tr><td>" * 2_000 + "deep text",
    "<b><i>" * 50_000 + "deep text",
])
def test_content_past_the_depth_bound_is_kept(page):
    for strip in (False, True):
        out = run_on_small_stack(lambda: vantrel.import_html(page, strip))
        assert "deep text" in out
