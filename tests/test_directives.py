"""Directives (sections, callouts, tables, media, code, semantic blocks) and skill blocks."""
import json

import pytest

import vantrel
from irdoc import NO_ATTRS, T, skill_at, span


def blocks(source):
    return json.loads(vantrel.parse(source))["blocks"]


def kinds(source):
    return [b["kind"] for b in blocks(source)]


def test_worked_example_skill():
    source = (
        "@skill[name=deploy, version=1]: Deploy the service\n"
        "Use this skill to deploy.\n\n"
        "@step[id=build]: Build\nRun the build.\n"
        "@verify: Check\nThe health endpoint answers.\n"
        "@/skill"
    )
    assert blocks(source) == [skill_at(
        "Skill", "Deploy the service", "Use this skill to deploy.",
        [skill_at("Step", "Build", "Run the build.", attrs={"id": "build", "pairs": {}}, start=78, end=115),
         skill_at("Verify", "Check", "The health endpoint answers.", start=116, end=159)],
        attrs={"id": None, "pairs": {"name": "deploy", "version": "1"}}, start=0, end=167)]


def test_section_body_is_a_nested_text():
    source = "@section[intro]: Set *up*\nFirst line\n- item\n  @x\n\nAfter"
    section, after = blocks(source)
    assert section == {"kind": {
        "type": "Section", "attrs": {"id": "intro", "pairs": {}},
        "title": [T("Set "), {"type": "Emphasis", "content": [T("up")]}],
        "children": [
            {"kind": {"type": "Paragraph", "content": [T("First line")]}, "span": span(0, 10)},
            {"kind": {"type": "List", "ordered": False, "items": [
                {"content": [T("item")], "children": [
                    {"kind": {"type": "Paragraph", "content": [T("@x")]}, "span": span(0, 2)}]}]},
             "span": span(11, 22)},
        ]}, "span": span(0, 48)}
    assert after["kind"]["content"] == [T("After")]


@pytest.mark.parametrize("source, title", [("@section: Setup", [T("Setup")]), ("@section", []), ("@section  ", [])])
def test_section_without_body(source, title):
    assert kinds(source) == [{"type": "Section", "attrs": NO_ATTRS, "title": title, "children": []}]


@pytest.mark.parametrize("head, callout_type, attrs", [
    ("@callout[type=warning]: Careful", "Warning", {"id": None, "pairs": {"type": "warning"}}),
    ("@callout[type=info]", "Info", {"id": None, "pairs": {"type": "info"}}),
    ("@callout[type=tip]:", "Tip", {"id": None, "pairs": {"type": "tip"}}),
    ("@callout[type=Tip]", "Note", {"id": None, "pairs": {"type": "Tip"}}),
    ("@callout", "Note", NO_ATTRS),
    ("@callout [type=tip]", "Note", NO_ATTRS),
])
def test_callouts(head, callout_type, attrs):
    (callout,) = blocks(head + "\nDo not run twice.\n  *Really.*")
    assert callout["kind"] == {"type": "Callout", "callout_type": callout_type, "attrs": attrs, "content": [
        T("Do not run twice.\n  "), {"type": "Emphasis", "content": [T("Really.")]}]}
    assert callout["span"] == span(0, len(head) + 30)


# Any white space ends a directive's name, ASCII or not; other characters belong to it.
@pytest.mark.parametrize("after, kind", [
    (" ", "Callout"), ("\t", "Callout"), ("\x0b", "Callout"), ("\x0c", "Callout"), ("\r", "Callout"),
    ("\u00a0", "Callout"), ("\u2003", "Callout"), ("\u3000", "Callout"),
    ("\u00e9", "Paragraph"), ("\x01", "Paragraph"), ("_", "Paragraph"), ("\x7f", "Paragraph"),
])
def test_directive_name_ends_at_white_space(after, kind):
    assert kinds(f"@callout{after}x\n")[0]["type"] == kind


def test_directive_body_ends_at_blank_directive_or_metadata_line():
    assert [k["type"] for k in kinds("@claim: a\nb\n#k: v\nc")] == ["SemanticBlock", "Paragraph"]
    assert [k["type"] for k in kinds("@claim: a\nb\n@claim: c")] == ["SemanticBlock", "SemanticBlock"]
    (claim,) = kinds("@claim: Water boils\nat 100 degrees.\n  @indented")
    assert claim == {"type": "SemanticBlock", "block_type": "Claim", "attrs": NO_ATTRS,
                     "title": [T("Water boils")], "content": [T("at 100 degrees.\n  @indented")]}


@pytest.mark.parametrize("name, block_type", [
    ("claim", "Claim"), ("evidence", "Evidence"), ("definition", "Definition"), ("theorem", "Theorem"),
    ("assumption", "Assumption"), ("result", "Result"), ("conclusion", "Conclusion"),
    ("requirement", "Requirement"), ("recommendation", "Recommendation"),
])
def test_semantic_block_names(name, block_type):
    (block,) = kinds(f"@{name}")
    assert (block["type"], block["block_type"], block["title"], block["content"]) == \
        ("SemanticBlock", block_type, None, [])


def test_table_body():
    (table,) = blocks("@table[id=t]: Results\n| A | *B* |\n|---|---|\n| 1 | 2 |\n| 3 |\n||\n---\n a|b ")
    cell = lambda s: [T(s)] if s else []
    assert table["kind"] == {
        "type": "Table", "attrs": {"id": "t", "pairs": {}}, "caption": [T("Results")],
        "headers": [cell("A"), [{"type": "Emphasis", "content": [T("B")]}]],
        "rows": [[cell("1"), cell("2")], [cell("3")], [cell("")], [cell("---")], [cell("a"), cell("b")]]}
    assert table["span"] == span(0, 72)


def test_table_separator_first_and_no_body():
    assert kinds("@table\n|---|\n| h |\n| r |")[0]["headers"] == [[T("h")]]
    assert kinds("@table") == [{"type": "Table", "attrs": NO_ATTRS, "caption": None, "headers": [], "rows": []}]


def test_figure_takes_src_and_media_keys_out_of_attrs():
    (figure,) = blocks("@figure[logo, src=a.png, alt=Logo, width=120, height=x, role=art]: The logo\nlost body")
    assert figure == {"kind": {
        "type": "Figure", "attrs": {"id": "logo", "pairs": {"role": "art"}}, "caption": [T("The logo")],
        "src": "a.png", "meta": {"alt": "Logo", "width": 120}}, "span": span(0, 85)}


@pytest.mark.parametrize("name, kind", [("audio", "Audio"), ("video", "Video")])
def test_audio_and_video(name, kind):
    (media,) = kinds(f"@{name}[src=v.mp4, duration=12.5, poster=p.png, mime=video/mp4]")
    assert media == {"type": kind, "attrs": NO_ATTRS, "caption": None, "src": "v.mp4",
                     "meta": {"duration": 12.5, "mime": "video/mp4", "poster": "p.png"}}
    assert kinds(f"@{name}")[0]["src"] == ""


@pytest.mark.parametrize("value, duration", [
    ("30", 30.0), ("+2", 2.0), ("-1.5", -1.5), ("1.", 1.0), (".5", 0.5), ("1e3", 1000.0),
    ("2.5E-1", 0.25), ("1e-400", 0.0),
    # Non-finite values are accepted and written as null.
    ("inf", None), ("-Infinity", None), ("NaN", None), ("1e400", None),
])
def test_duration_conversion(value, duration):
    (media,) = kinds(f"@audio[duration={value}]")
    assert media["meta"] == {"duration": duration}
    assert media["attrs"] == NO_ATTRS


@pytest.mark.parametrize("value", ["", "abc", "1e", ".", "e5", "0x10", "1_000", "infinite", "1.5.2", "--1"])
def test_duration_that_does_not_convert_is_dropped(value):
    (media,) = kinds(f"@video[duration={value}]")
    assert (media["meta"], media["attrs"]) == ({}, NO_ATTRS)


@pytest.mark.parametrize("value, width", [
    ("120", 120), ("+7", 7), ("007", 7), ("4294967295", 4294967295),
    ("4294967296", None), ("-1", None), ("+", None), ("1.0", None), ("12px", None), ("", None),
])
def test_dimension_conversion(value, width):
    (figure,) = kinds(f"@figure[width={value}, height={value}]")
    assert figure["meta"] == ({} if width is None else {"width": width, "height": width})


def test_code_directive_keeps_lines_as_written():
    (code,) = blocks("@code[lang=sh]: ignored\n  echo *a*\nexit 1\n")
    assert code == {"kind": {"type": "CodeBlock", "lang": "sh", "attrs": {"id": None, "pairs": {"lang": "sh"}},
                             "code": "  echo *a*\nexit 1"}, "span": span(0, 41)}
    assert kinds("@code") == [{"type": "CodeBlock", "lang": None, "attrs": NO_ATTRS, "code": ""}]


@pytest.mark.parametrize("source, text, end", [
    ("@note: **hi**", [T("@note: "), {"type": "Strong", "content": [T("hi")]}], 13),
    ("@custom: hello\na\nb", [T("@custom: hello")], 18),
    ("@ref[x] here\ndropped", [{"type": "Reference", "target": "x"}, T(" here")], 20),
    ("@/skill", [T("@/skill")], 7),
    ("@", [T("@")], 1),
    ("@Section: s", [T("@Section: s")], 11),
])
def test_unknown_directive_is_a_paragraph_of_its_line(source, text, end):
    assert blocks(source) == [{"kind": {"type": "Paragraph", "content": text}, "span": span(0, end)}]


@pytest.mark.parametrize("head, title, attrs", [
    ("@section[id=a: t", [T("[id=a: t")], NO_ATTRS),
    ("@section:: t", [T(": t")], NO_ATTRS),
    ("@section[a][b]: t", [T("[b]: t")], {"id": "a", "pairs": {}}),
    ("@section\tTabbed", [T("Tabbed")], NO_ATTRS),
    ("@section\u00a0Spaced", [T("Spaced")], NO_ATTRS),
])
def test_directive_line_reading(head, title, attrs):
    (section,) = kinds(head)
    assert (section["title"], section["attrs"]) == (title, attrs)


@pytest.mark.parametrize("name, skill_type", [
    ("skill", "Skill"), ("step", "Step"), ("verify", "Verify"), ("precondition", "Precondition"),
    ("output_contract", "OutputContract"), ("decision", "Decision"), ("tool", "Tool"),
    ("fallback", "Fallback"), ("red_flag", "RedFlag"), ("example", "Example"), ("scenario", "Scenario"),
    ("artifact_skill", "ArtifactSkill"), ("input_schema", "InputSchema"), ("template", "Template"),
    ("binding", "Binding"), ("generate", "Generate"), ("export", "Export"),
])
def test_skill_block_names(name, skill_type):
    (block,) = blocks(f"@{name}")
    # A directive on the last line owns no line: its span is empty.
    assert block == skill_at(skill_type, None, None)


def test_leaf_swallows_everything_up_to_the_next_directive():
    source = "@step: one\ntext\n\n  - item\n> quote\n@callout: x"
    assert blocks(source) == [
        skill_at("Step", "one", "text\n- item\n> quote", end=33),
        {"kind": {"type": "Callout", "callout_type": "Note", "attrs": NO_ATTRS, "content": []},
         "span": span(34, 45)},
    ]


def test_closing_line_of_enclosing_container_ends_nested_ones():
    source = "@skill: s\nintro\n@scenario: sc\n  @step: a\n  do a\n@/skill\nafter"
    assert blocks(source) == [
        skill_at("Skill", "s", "intro", [
            skill_at("Scenario", "sc", None, [skill_at("Step", "a", "do a", start=30, end=47)], start=16, end=16),
        ], end=55),
        {"kind": {"type": "Paragraph", "content": [T("after")]}, "span": span(56, 61)},
    ]


def test_container_text_after_nested_container_belongs_to_it():
    source = "@skill: s\n@scenario: sc\n@/scenario\nback in skill\n@callout: literal\n@/skill"
    assert blocks(source) == [skill_at("Skill", "s", "back in skill\n@callout: literal", [
        skill_at("Scenario", "sc", None, start=10, end=34)], end=74)]


@pytest.mark.parametrize("closing", ["@/step", "@/skill now", "@/ skill", "@/"])
def test_closing_line_no_container_accepts_ends_every_block(closing):
    source = f"@skill: s\n@step: a\n{closing}\ndropped\n\nafter"
    assert kinds(source) == [
        skill_at("Skill", "s", None, [skill_at("Step", "a", None, start=10, end=10)])["kind"],
        {"type": "Paragraph", "content": [T(closing)]},
        {"type": "Paragraph", "content": [T("after")]},
    ]


def test_unclosed_container_runs_to_the_end():
    source = "@artifact_skill: a\n@step: s\nx\n\n@section: not a section\n@input_schema\n\nfree text"
    # A leaf ends at any directive line; the container takes a non-skill one as text.
    assert blocks(source) == [skill_at("ArtifactSkill", "a", "@section: not a section", [
        skill_at("Step", "s", "x", start=19, end=30),
        skill_at("InputSchema", None, "free text", start=55, end=79),
    ], end=54)]


def test_indented_skill_directive_nests_only_inside_containers():
    assert blocks("@skill\n  @step: indented\n@/skill") == [
        skill_at("Skill", None, None, [skill_at("Step", "indented", None, start=7, end=7)], end=32)]
    assert kinds("  @step: indented") == [{"type": "Paragraph", "content": [T("  @step: indented")]}]


def test_inner_skill_consumes_the_first_closing_line():
    source = "@skill: outer\n@skill: inner\n@/skill\n@/skill"
    assert blocks(source) == [skill_at("Skill", "outer", None, [skill_at("Skill", "inner", None, start=14, end=35)],
                                    end=43)]


def test_skill_directive_inside_a_section_body_is_read_as_text():
    # Inside a section body, "@" in the first column ends the body first.
    assert [k["type"] for k in kinds("@section: s\n> @step: quoted\n> more")] == ["Section"]
    (section,) = kinds("@section: s\n> @step: quoted\n> more")
    (quote,) = section["children"]
    assert quote["kind"]["content"] == [skill_at("Step", "quoted", "more", end=18)]
