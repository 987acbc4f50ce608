"""Inline marks, read through the content of a one-line paragraph."""
import json

import pytest

import vantrel
from irdoc import T, code, em, image, link, ref, strong
from irdoc import footnote as note


def inlines(source):
    (paragraph,) = json.loads(vantrel.parse(source))["blocks"]
    return paragraph["kind"]["content"]


@pytest.mark.parametrize("source, expected", [
    ("plain text", [T("plain text")]),
    ("**a *b* c**", [strong(T("a "), em(T("b")), T(" c"))]),
    # The first closing marker wins.
    ("*a **b** c*", [em(T("a ")), em(T("b")), em(T(" c"))]),
    ("***a***", [strong(em(T("a")))]),
    ("****", [strong()]),
    ("**", [T("**")]),
    ("x **", [T("x "), T("**")]),
    ("*****", [strong(T("*"))]),
    ("``", [code("")]),
    ("a `**x**` b", [T("a "), code("**x**"), T(" b")]),
    ("[link](u)", [link("u", T("link"))]),
    ("[**b** c](http://x/?a=(1)", [link("http://x/?a=(1", strong(T("b")), T(" c"))]),
    ("![a *b*](i.png)", [image("a *b*", "i.png")]),
    ("@ref[]", [ref("")]),
    ("see @ref[intro] now", [T("see "), ref("intro"), T(" now")]),
    ("~note *x*~", [note(T("note "), em(T("x")))]),
    ("~~", [note()]),
    ("a@b.c and !x", [T("a@b.c and !x")]),
    ("é*ü*ß", [T("é"), em(T("ü")), T("ß")]),
])
def test_constructs(source, expected):
    assert inlines(source) == expected


@pytest.mark.parametrize("source, expected", [
    # An incomplete marker ends the text before it and heads the next text node.
    ("2 * 3 = 6", [T("2 "), T("* 3 = 6")]),
    ("x ![a](b", [T("x "), T("![a](b")]),
    ("@ref[x", [T("@ref[x")]),
    ("[x] (y)", [T("[x] (y)")]),
    ("[a [b] c](u)", [T("[a "), T("[b] c](u)")]),
    # The "[" of an incomplete "![" or "@ref[" is not tried again as a link.
    ("![x] [y](u)", [T("![x] "), link("u", T("y"))]),
    ("@ref[a](b", [ref("a"), T("(b")]),
    ("` open", [T("` open")]),
    ("~ open", [T("~ open")]),
    ("[a](b", [T("[a](b")]),
    ("[", [T("[")]),
    ("*", [T("*")]),
])
def test_incomplete_markers_stay_literal(source, expected):
    assert inlines(source) == expected


@pytest.mark.parametrize("source, expected", [
    # "![" and "@ref[" open where their first byte stands, also as the first bytes of
    # nested content or right after a construct or an escape.
    ("*![a](b)*", [em(image("a", "b"))]),
    ("~@ref[x]~", [note(ref("x"))]),
    ("**x**![a](b)", [strong(T("x")), image("a", "b")]),
    ("`c`@ref[x]", [code("c"), ref("x")]),
    ("ab@ref[x]", [T("ab"), ref("x")]),
    ("!@ref[x]", [T("!"), ref("x")]),
    ("@ref![a](b)", [T("@ref"), image("a", "b")]),
    ("a@rf[x](u)", [T("a@rf"), link("u", T("x"))]),
    # An escaped "!" or "@" opens nothing; the "[" after it still tries a link.
    ("\\![a](b)", [T("!"), link("b", T("a"))]),
    ("\\@ref[x]", [T("@ref"), T("[x]")]),
    # A backslash last in its range escapes nothing.
    ("*a\\*", [em(T("a\\"))]),
    ("[a\\](u)", [link("u", T("a\\"))]),
    ("x\\", [T("x\\")]),
])
def test_openers_at_range_edges(source, expected):
    assert inlines(source) == expected


@pytest.mark.parametrize("source, expected", [
    ("a \\*b\\*", [T("a "), T("*b"), T("*")]),
    ("\\\\x", [T("\\x")]),
    ("\\é!", [T("é!")]),
    ("\\[x](u)", [T("[x](u)")]),
    ("ends in \\", [T("ends in \\")]),
    ("**a\\**", [strong(T("a\\"))]),
])
def test_escapes(source, expected):
    assert inlines(source) == expected


def test_white_space_is_kept_exactly():
    assert inlines("a  *b*\t c") == [T("a  "), em(T("b")), T("\t c")]


def test_nesting_through_every_recursive_construct():
    source = "[**~*x*~**](u)"
    assert inlines(source) == [link("u", strong(note(em(T("x")))))]
