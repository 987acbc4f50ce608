"""JSON IR reading: accepted forms, every failure with its message and position, hostile input."""
import json
import random
import re

import pytest
import vantrel

from irdoc import block, doc, media, para
from small_stack import run_on_small_stack

BLOCK_NAMES = ("`Section`, `Paragraph`, `SemanticBlock`, `Callout`, `Table`, `Figure`, `Audio`, "
               "`Video`, `CodeBlock`, `BlockQuote`, `List`, `SkillBlock`, `ThematicBreak`")
SPAN = '"span": {"start": 0, "end": 0}'


def read(text):
    return vantrel.render(text, "json")


def error(text):
    with pytest.raises(ValueError) as info:
        read(text)
    message = str(info.value)
    assert message.startswith("Invalid JSON IR: ")
    return message[len("Invalid JSON IR: "):]


def after(text, fragment, nth=1):
    """The position just past the nth occurrence of fragment, as the reader reports it."""
    end = -1
    for _ in range(nth):
        end = text.index(fragment, end + 1)
    end += len(fragment)
    line_start = text.rfind("\n", 0, end) + 1
    return f"at line {text.count(chr(10), 0, line_start) + 1} column {end - line_start}"


def one_block(kind_text, span=SPAN):
    return '{"metadata": {}, "blocks": [{"kind": ' + kind_text + ", " + span + "}]}"


# ---- what is accepted ---------------------------------------------------------------------

def test_members_in_any_order_and_unknown_ones_skipped():
    text = ('{"x": {"deep": [[[{"a": null}]]]}, "blocks": [{"span": {"end": 5, "start": 0, "z": 1},'
            ' "kind": {"content": [{"text": "Hi", "type": "Text", "note": 1}], "note": {"n": [1.5]},'
            ' "type": "Paragraph"}}], "metadata": {"k": "v"}}')
    assert json.loads(read(text)) == json.loads(
        '{"metadata": {"k": "v"}, "blocks": [{"kind": {"type": "Paragraph", "content":'
        ' [{"type": "Text", "text": "Hi"}]}, "span": {"start": 0, "end": 5}}]}')


def test_array_form_of_records():
    text = ('[{"title": "T"}, [[["Paragraph", [["Text", "a"], ["SoftBreak"]]], [1, 2]],'
            ' [["Figure", [null, {"k": "v"}], null, "i.png", [null, 640, null, 2, null, null]], [0, 0]]]]')
    figure = media("Figure", "i.png", pairs={"k": "v"}, width=640, duration=2.0)
    assert json.loads(read(text)) == {
        "metadata": {"title": "T"},
        "blocks": [{"kind": para("a", {"type": "SoftBreak"}), "span": {"start": 1, "end": 2}},
                   block(figure)]}


@pytest.mark.parametrize("meta, written", [
    ('{"duration": 30}', '"duration": 30.0'),
    ('{"duration": -0.00001}', '"duration": -0.00001'),
    ('{"duration": 1e16}', '"duration": 1e+16'),
    ('{"duration": null, "width": null, "alt": null}', '"meta": {}'),
    ('{"width": 4294967295, "height": 0}', '"width": 4294967295,\n          "height": 0'),
])
def test_media_numbers_and_absent_members(meta, written):
    kind = '{"type": "Audio", "attrs": {"id": null, "pairs": {}}, "src": "a", "meta": ' + meta + "}"
    assert written in read(one_block(kind))


def test_optional_members_may_be_missing_and_later_map_keys_win():
    kind = '{"type": "CodeBlock", "attrs": {"pairs": {"a": "1", "a": "2"}}, "code": "x"}'
    out = json.loads(read(one_block(kind, span='"span": {"start": 18446744073709551615, "end": 0}')))
    assert out["blocks"][0] == {"kind": {"type": "CodeBlock", "lang": None,
                                         "attrs": {"id": None, "pairs": {"a": "2"}}, "code": "x"},
                                "span": {"start": 18446744073709551615, "end": 0}}


def test_string_escapes_decode_to_utf8():
    text = r'{"metadata": {"t": "\"\\\/\b\f\n\r\t\u00e9\u20ac\ud83d\ude00\u0000"}, "blocks": []}'
    assert json.loads(read(text))["metadata"]["t"] == '"\\/\b\f\n\r\té€😀\x00'


# ---- failures -----------------------------------------------------------------------------

SYNTAX_CASES = [
    ("", "EOF while parsing a value at line 1 column 0"),
    (" \n\t", "EOF while parsing a value at line 2 column 1"),
    ("{", "EOF while parsing an object at line 1 column 1"),
    ('{"metadata": {}, "blocks": [', "EOF while parsing a list at line 1 column 28"),
    ('{"metadata": {"a": "x', "EOF while parsing a string at line 1 column 21"),
    ('{"metadata": {}, "blocks": []} x', "trailing characters at line 1 column 32"),
    ('{"metadata": {},}', "trailing comma at line 1 column 17"),
    ('{"metadata": {}, "blocks": [{"kind": ["ThematicBreak",], ' + SPAN + "}]}",
     "trailing comma at line 1 column 55"),
    ('{"metadata" {}}', "expected `:` at line 1 column 13"),
    ('{"metadata": {} "blocks": []}', "expected `,` or `}` at line 1 column 17"),
    ('{"x": [1 2]}', "expected `,` or `]` at line 1 column 10"),
    ('{"metadata": {}, "blocks": [' + '{"kind": {"type": "ThematicBreak"}, ' + SPAN + '} {}]}',
     "expected `,` or `]` at line 1 column 97"),
    ('{1: 2}', "key must be a string at line 1 column 2"),
    ('{"metadata": nul}', "expected ident at line 1 column 17"),
    ('{"metadata": {}, "x": [1,]}', "expected value at line 1 column 26"),
    ('{"metadata": {}, "x": 01}', "invalid number at line 1 column 24"),
    ('{"metadata": {}, "x": -a}', "invalid number at line 1 column 24"),
    ('{"metadata": {}, "x": 1.}', "invalid number at line 1 column 25"),
    ('{"metadata": {"a": "x\\qy"}}', "invalid escape at line 1 column 23"),
    ('{"metadata": {"a": "\\u12"}}', "invalid escape at line 1 column 26"),
    ('{"metadata": {"a": "\\u12', "EOF while parsing a string at line 1 column 24"),
    ('{"metadata": {"a": "\\uzzzz"}}', "invalid escape at line 1 column 26"),
    ('{"metadata": {"a": "\\ud800"}}', "unexpected end of hex escape at line 1 column 27"),
    ('{"metadata": {"a": "\\ud800\\n"}}', "unexpected end of hex escape at line 1 column 28"),
    ('{"metadata": {"a": "\\ud800\\u0041"}}', "lone leading surrogate in hex escape at line 1 column 32"),
    ('{"metadata": {"a": "\\udc00"}}', "lone leading surrogate in hex escape at line 1 column 26"),
    ('{"metadata": {"a": "x\ny"}}',
     "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"),
]


@pytest.mark.parametrize("text, expected", SYNTAX_CASES)
def test_syntax_errors(text, expected):
    assert error(text) == expected


def test_structure_errors_at_the_document_level():
    assert error("{}") == "missing field `metadata` at line 1 column 2"
    assert error('{"metadata": {}}') == "missing field `blocks` at line 1 column 16"
    assert error('{"blocks": []}') == "missing field `metadata` at line 1 column 14"
    assert error('{"metadata": {}, "metadata": {}}') == "duplicate field `metadata` at line 1 column 27"
    assert error("[]") == "invalid length 0, expected struct Document with 2 elements at line 1 column 2"
    assert error("[{}, [], 3]") == "trailing characters at line 1 column 10"
    assert error("5") == "invalid type: integer `5`, expected struct Document at line 1 column 1"
    assert error('"a\\tb"') == 'invalid type: string "a\\tb", expected struct Document at line 1 column 6'
    assert error('{"metadata": [], "blocks": []}') == \
        "invalid type: sequence, expected a map at line 1 column 13"
    assert error('{"metadata": {"a": null}}') == "invalid type: null, expected a string at line 1 column 23"
    assert error('{"metadata": {}, "blocks": {}}') == "invalid type: map, expected a sequence at line 1 column 27"


@pytest.mark.parametrize("span, expected", [
    ('{"start": -1, "end": 0}', "invalid value: integer `-1`, expected usize"),
    ('{"start": 1.5, "end": 0}', "invalid type: floating point `1.5`, expected usize"),
    ('{"start": 18446744073709551616, "end": 0}',
     "invalid type: floating point `1.8446744073709552e19`, expected usize"),
    ('{"start": -0, "end": 0}', "invalid type: floating point `-0.0`, expected usize"),
    ('{"start": 1e400, "end": 0}', "number out of range"),
    ('{"start": true, "end": 0}', "invalid type: boolean `true`, expected usize"),
    ('{"start": "0", "end": 0}', 'invalid type: string "0", expected usize'),
])
def test_span_numbers_are_checked_where_they_stand(span, expected):
    text = one_block('{"type": "ThematicBreak"}', span='"span": ' + span)
    number = span.split(",")[0].split(": ")[1]
    assert error(text) == f"{expected} {after(text, number)}"


def test_span_record_errors():
    text = one_block('{"type": "ThematicBreak"}', span='"span": {"start": 0}')
    assert error(text) == "missing field `end` " + after(text, '"start": 0}')
    text = one_block('{"type": "ThematicBreak"}', span='"span": [0]')
    assert error(text) == "invalid length 1, expected struct Span with 2 elements " + after(text, "[0]")


def test_unknown_block_kind_is_reported_right_after_its_name():
    text = one_block('{"type": "Heading", "level": 1}')
    assert error(text) == f"unknown variant `Heading`, expected one of {BLOCK_NAMES} " + \
        after(text, '"Heading"')


# Problems inside a top-level block's kind object are found after the whole object is read,
# so they are reported where that object ends.
KIND_CASES = [
    ('{"content": []}', "missing field `type`"),
    ('{"type": "Paragraph"}', "missing field `content`"),
    ('{"type": "Paragraph", "content": [], "content": []}', "duplicate field `content`"),
    ('{"type": "Paragraph", "content": [{"type": "Txt"}]}',
     "unknown variant `Txt`, expected one of `Text`, `Emphasis`, `Strong`, `InlineCode`, `Link`, "
     "`Image`, `Reference`, `Footnote`, `SoftBreak`, `HardBreak`"),
    ('{"type": "Paragraph", "content": [{"type": "Text", "text": 5}]}',
     "invalid type: integer `5`, expected a string"),
    ('{"type": "Paragraph", "content": [{"type": "Text", "text": null}]}',
     "invalid type: null, expected a string"),
    ('{"type": "Paragraph", "content": {}}', "invalid type: map, expected a sequence"),
    ('{"type": "Paragraph", "content": ["Text"]}',
     'invalid type: string "Text", expected internally tagged enum Inline'),
    ('{"type": "Callout", "callout_type": "Danger", "attrs": {"pairs": {}}, "content": []}',
     "unknown variant `Danger`, expected one of `Note`, `Warning`, `Info`, `Tip`"),
    ('{"type": "List", "ordered": "yes", "items": []}', 'invalid type: string "yes", expected a boolean'),
    ('{"type": "List", "ordered": true, "items": [{"content": []}]}', "missing field `children`"),
    ('{"type": "Figure", "attrs": {"pairs": {}}, "src": "i", "meta": {"width": 4294967296}}',
     "invalid value: integer `4294967296`, expected u32"),
    ('{"type": "Figure", "attrs": {"pairs": {}}, "src": "i", "meta": {"width": -1}}',
     "invalid value: integer `-1`, expected u32"),
    ('{"type": "Audio", "attrs": {"pairs": {}}, "src": "i", "meta": {"duration": "1"}}',
     'invalid type: string "1", expected f64'),
    ('{"type": "Audio", "attrs": {"pairs": {}}, "src": "i"}', "missing field `meta`"),
    ('{"type": "Audio", "attrs": {"pairs": {}}, "src": "i", "meta": null}',
     "invalid type: null, expected struct MediaMeta"),
    ('{"type": "CodeBlock", "attrs": {"pairs": {"k": 1}}, "code": ""}',
     "invalid type: integer `1`, expected a string"),
    ('{"type": "CodeBlock", "attrs": {"id": 7, "pairs": {}}, "code": ""}',
     "invalid type: integer `7`, expected a string"),
    ('{"type": "Section", "attrs": {"pairs": {}}, "title": [], "children": [{"kind":'
     ' {"type": "ThematicBreak"}, "span": {"start": -3, "end": 0}}]}',
     "invalid value: integer `-3`, expected usize"),
    ('["Paragraph"]', "invalid length 0, expected struct variant BlockKind::Paragraph with 1 element"),
    ('["Paragraph", [], 1]', "invalid length 2, expected 1 element in sequence"),
    ('["SkillBlock", "Skill", {"pairs": {}}, null, []]',
     "invalid length 4, expected struct variant BlockKind::SkillBlock with 5 elements"),
    ('{"type": "Paragraph", "content": [["Link", []]]}',
     "invalid length 1, expected struct variant Inline::Link with 2 elements"),
    ('{"type": "Table", "attrs": {"pairs": {}}, "headers": [[1]], "rows": []}',
     "invalid type: integer `1`, expected internally tagged enum Inline"),
]


@pytest.mark.parametrize("kind, reason", KIND_CASES)
def test_problems_inside_a_kind_are_reported_where_it_ends(kind, reason):
    text = one_block(kind)
    assert error(text) == f"{reason} {after(text, kind)}"


def test_kind_position_in_the_writer_layout():
    ir = vantrel.parse("First paragraph.\n\nSecond *one*.\n")
    bad = ir.replace('"text": "one"', '"text": 1')
    lines = bad.split("\n")
    kind_end = max(i for i, line in enumerate(lines) if line == "      },")
    assert error(bad) == f"invalid type: integer `1`, expected a string at line {kind_end + 1} column 7"


def nested(depth):
    """A paragraph whose extra member nests arrays so that the deepest one is at `depth`."""
    arrays = depth - 4  # document, blocks, block and kind come first
    return one_block('{"type": "Paragraph", "content": [], "x": ' + "[" * arrays + "]" * arrays + "}")


def test_nesting_limit():
    assert json.loads(read(nested(127)))["blocks"][0]["kind"] == {"type": "Paragraph", "content": []}
    text = nested(128)
    assert error(text) == "recursion limit exceeded at line 1 column " + str(text.index("[" * 124) + 124)


# Skipped members count towards the limit like every other value: `depth` is the level of
# the skipped member's own value.
SKIPPED_MEMBER = [
    ("document", 2, lambda v: '{"metadata": {}, "blocks": [], "note": ' + v + "}"),
    ("document, first", 2, lambda v: '{"note": ' + v + ', "metadata": {}, "blocks": []}'),
    ("block", 4, lambda v: '{"metadata": {}, "blocks": [{"kind": {"type": "ThematicBreak"}, '
                           + SPAN + ', "note": ' + v + "}]}"),
    ("span", 5, lambda v: '{"metadata": {}, "blocks": [{"kind": {"type": "ThematicBreak"}, '
                          '"span": {"start": 0, "end": 0, "note": ' + v + "}}]}"),
]


@pytest.mark.parametrize("where,depth,wrap", SKIPPED_MEMBER, ids=[c[0] for c in SKIPPED_MEMBER])
@pytest.mark.parametrize("opening,closing", [("[", "]"), ('{"a": ', "}")], ids=["arrays", "objects"])
def test_nesting_limit_counts_skipped_members(where, depth, wrap, opening, closing):
    levels = 127 - depth + 1  # the deepest one at level 127
    assert json.loads(read(wrap(opening * levels + "1" * (opening != "[") + closing * levels)))
    text = wrap(opening * (levels + 1) + "1" * (opening != "[") + closing * (levels + 1))
    deepest = text.index(opening * (levels + 1)) + len(opening) * levels + 1  # columns count from 1
    assert error(text) == f"recursion limit exceeded at line 1 column {deepest}"


def test_document_nested_200_levels_cannot_be_read():
    kind = {"type": "Paragraph", "content": []}
    for _ in range(200):
        kind = {"type": "Section", "attrs": {"id": None, "pairs": {}}, "title": [],
                "children": [block(kind)]}
    ir = doc(kind)
    assert error(ir).startswith("recursion limit exceeded at line ")


# ---- hostile input ------------------------------------------------------------------------

POSITION = re.compile(r" at line \d+ column \d+$")


def assert_rejected_or_read(text):
    try:
        out = read(text)
    except ValueError as e:
        assert str(e).startswith("Invalid JSON IR: ") and POSITION.search(str(e)), str(e)
        return
    assert json.loads(out)


@pytest.mark.parametrize("text", [
    "[" * 100_000,
    "{\"metadata\": {}, \"blocks\": [], \"x\": " + "[" * 100_000 + "]" * 100_000 + "}",
    "{\"metadata\": {}, \"blocks\": [], \"x\": " + "{\"a\":" * 100_000,
    nested(100_000),
    one_block('{"type": "Paragraph", "content": []}', span='"span": {"start": 1' + "0" * 100_000 + ', "end": 0}'),
    one_block('{"type": "Paragraph", "content": []}', span='"span": {"start": 1e99999999999999, "end": 0}'),
    '{"metadata": {"a": "' + "\\ud800" * 1000 + '"}}',
    '{"metadata": {"a": "' + "\\udfff\\ud800" * 1000 + '"}}',
    '{"metadata": {"\\u0000": "\\uffff\\ud800\\udc00\\udbff\\udfff"}, "blocks": []}',
    "\ufeff{}",
    "{\"metadata\": {}, \"blocks\": []}\x00",
])
def test_hostile_input_is_rejected_cleanly(text):
    assert_rejected_or_read(text)


def test_mutated_documents_never_crash():
    base = vantrel.parse(open(__file__.replace("tests/test_json_reader.py", "examples/deploy-service.kwo"),
                              encoding="utf-8").read())
    rng = random.Random(1234)
    alphabet = '{}[]:,"\\u0123456789-.eEtruefalsn \n\ud7ff\U0001f600'
    for _ in range(600):
        text = list(base)
        for _ in range(rng.randint(1, 4)):
            at = rng.randrange(len(text))
            if rng.random() < 0.5:
                del text[at:at + rng.randint(1, 8)]
            else:
                text.insert(at, rng.choice(alphabet))
        assert_rejected_or_read("".join(text))


def test_limits_hold_on_a_small_stack():
    results = []

    def run():
        results.append(read(nested(127)))
        results.append(error(nested(100_000)))
        results.append(vantrel.render(nested(127), "markdown"))

    run_on_small_stack(run)
    assert len(results) == 3 and results[1].startswith("recursion limit exceeded")
