"""Rewriting legacy v1 source ("@end" closings) to v2."""
import json

import pytest

import vantrel


@pytest.mark.parametrize("source, expected", [
    ("@skill: Deploy\n@step: Build\nRun it.\n@end\n@end\n", "@skill: Deploy\n@step: Build\nRun it.\n@/skill\n"),
    ("@scenario: s\n  @end", "@scenario: s\n  @/scenario"),
    ("@artifact_skill[x]:a\n\t@end\t\n", "@artifact_skill[x]:a\n\t@/artifact_skill\n"),
    # A leaf's "@end" vanishes with its line feed, even as the last line.
    ("@step: a\n@end", "@step: a\n"),
    ("@red_flag\n@end\ntext after", "@red_flag\ntext after"),
    # Nothing open: a stray "@end" stays, and so does everything that is no skill directive.
    ("@end\n", "@end\n"),
    ("@section: s\n@end", "@section: s\n@end"),
    ("@/skill\n@end", "@/skill\n@end"),
    ("@\n@end", "@\n@end"),
    ("@end now\n@step: x", "@end now\n@step: x"),
    # Fences mean nothing to the rewrite.
    ("@skill\n```\n@step\n@end\n```\n@end", "@skill\n```\n@step\n```\n@/skill"),
    # Names end at a space, ":", "[" or other white space; matching is exact.
    ("@skill[a]\n@Step\n@end", "@skill[a]\n@Step\n@/skill"),
    ("  @verify\u00a0x\n@end\n@skill\n@end", "  @verify\u00a0x\n@skill\n@/skill"),
    ("@steps\n@end", "@steps\n@end"),
    # Carriage returns stay, except on converted closing lines.
    ("@skill\r\n@step\r\n@end\r\n@end\r\n", "@skill\r\n@step\r\n@/skill\n"),
    ("", ""),
    ("\n", "\n"),
    ("no directives\n\n", "no directives\n\n"),
])
def test_migration(source, expected):
    assert vantrel.migrate_syntax(source) == expected


V2_SOURCES = [
    "@skill: s\n@step: a\n@/skill\n",
    "#title: x\n\n@scenario\r\n  @tool: t\r\n@/scenario",
    "plain\n@callout: x\n",
]


@pytest.mark.parametrize("source", V2_SOURCES)
def test_v2_source_is_unchanged(source):
    assert vantrel.migrate_syntax(source) == source


def test_migrated_source_parses_like_its_v2_form():
    v1 = "@skill: Deploy\n@step: Build\nRun it.\n@end\n@scenario: s\n@verify: v\n@end\n@end\n@end\n"
    migrated = vantrel.migrate_syntax(v1)
    assert migrated == "@skill: Deploy\n@step: Build\nRun it.\n@scenario: s\n@verify: v\n@/scenario\n@/skill\n"
    assert vantrel.migrate_syntax(migrated) == migrated
    (skill,) = json.loads(vantrel.parse(migrated))["blocks"]
    assert [c["kind"]["skill_type"] for c in skill["kind"]["children"]] == ["Step", "Scenario"]


def test_stray_end_still_fails_to_parse_after_migration():
    with pytest.raises(ValueError, match="legacy v1 syntax"):
        vantrel.parse(vantrel.migrate_syntax("text\n@end"))
