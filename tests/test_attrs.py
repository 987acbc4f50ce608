"""Attribute lists, read through the attributes of a section directive."""
import json

import pytest

import vantrel


def attrs(inner):
    (section,) = json.loads(vantrel.parse(f"@section[{inner}]: s"))["blocks"]
    return section["kind"]["attrs"]


@pytest.mark.parametrize("inner, expected_id, pairs", [
    ("", None, {}),
    ("   ", None, {}),
    ("intro", "intro", {}),
    ("'intro'", "intro", {}),
    ('"intro"', "intro", {}),
    ("intro, level=2, level=3", "intro", {"level": "3"}),
    ("a=1, intro", None, {"a": "1"}),
    ("intro, id=main", "main", {}),
    ("id=main, x", "main", {}),
    ("id=a, id='b'", "b", {}),
    ("title='a, b'", None, {"title": "'a"}),
    ("k='v\"", None, {"k": "'v\""}),
    ("k=, =v", None, {"k": "", "": "v"}),
    ("k = ' spaced '", None, {"k": " spaced "}),
    ("k='", None, {"k": "'"}),
    ("k=''", None, {"k": ""}),
    ("ID=x, Id=y", None, {"ID": "x", "Id": "y"}),
    ("a=b=c", None, {"a": "b=c"}),
    ("x, , y=1,", "x", {"y": "1"}),
    ("k=it's", None, {"k": "it's"}),
    ("z=1, B=2, a=3", None, {"B": "2", "a": "3", "z": "1"}),
])
def test_attribute_lists(inner, expected_id, pairs):
    got = attrs(inner)
    assert got == {"id": expected_id, "pairs": pairs}
    assert list(got["pairs"]) == sorted(pairs, key=lambda k: k.encode())
