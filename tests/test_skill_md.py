"""SKILL.md import and export."""
import hashlib
import json

import pytest

import vantrel
from shared_corpus import CORPUS, corpus_files

REAL_FILES = corpus_files("skill-md", "*.md") + corpus_files("skill-md-adversarial", "*.md")


def imported(text):
    block = json.loads(vantrel.import_skill_md(text))
    assert block["span"] == {"start": 0, "end": 0}
    return block["kind"]


def texts(inlines):
    assert all(node["type"] == "Text" for node in inlines)
    return [node["text"] for node in inlines]


def children(text):
    return [child["kind"] for child in imported(text)["children"]]


def steps(text):
    return [
        (c["attrs"]["pairs"]["order"], texts(c["content"]))
        for c in children(text)
        if c["type"] == "SkillBlock" and c["skill_type"] == "Step"
    ]


# ---- import -------------------------------------------------------------------

def test_import_reads_front_matter_title_text_and_numbered_steps():
    skill = imported(
        "---\nname: deploy\ndescription: \"Ship it\"\nlicense: MIT\n---\n"
        "# Deploy the service\n\nUse this skill to *deploy*.\n\n"
        "## Steps\n\n1. Build\n2. Test `all`\n3. Ship\n"
    )
    assert skill["skill_type"] == "Skill"
    assert skill["attrs"] == {
        "id": None,
        "pairs": {"description": '"Ship it"', "license": "MIT", "name": "deploy"},
    }
    assert texts(skill["title"]) == ["Deploy the service"]
    assert texts(skill["content"]) == ["Use this skill to *deploy*."]
    assert [
        (c["kind"]["attrs"], c["kind"]["title"], texts(c["kind"]["content"]))
        for c in skill["children"]
    ] == [
        ({"id": None, "pairs": {"order": str(n)}}, None, [text])
        for n, text in [(1, "Build"), (2, "Test `all`"), (3, "Ship")]
    ]


@pytest.mark.parametrize(
    "text, name, title, content",
    [
        ("---\nname: a\n---\n# Title\nBody", "a", ["Title"], ["Body"]),
        ("# Title\nBody", "Title", ["Title"], ["Body"]),
        ("  just some text\n\n", "Untitled Skill", None, ["just some text"]),
        ("", "Untitled Skill", None, []),
        # A later front-matter entry replaces an earlier one; keys and values are trimmed.
        ("---\n name :  a \nname: b\nnot an entry\n---\n", "b", None, []),
        # Only the first "# " line before any section is the title.
        ("# One\n# Two\n## S\n# Three", "One", ["One"], ["# Two"]),
    ],
)
def test_import_names_the_skill(text, name, title, content):
    skill = imported(text)
    assert skill["attrs"]["pairs"]["name"] == name
    assert (texts(skill["title"]) if skill["title"] is not None else None) == title
    assert texts(skill["content"]) == content


@pytest.mark.parametrize(
    "text, pairs, content",
    [
        # Never closed: the whole text is body.
        ("---\nname: a\n# T\nbody", {"name": "T"}, ["---\nname: a\nbody"]),
        # The search for the closing line starts after the line breaks behind the
        # opening one, so an empty front matter is not one.
        ("---\n---\n# T\n", {"name": "T"}, ["---\n---"]),
        ("---\n---\nname: a\n---\nrest", {"name": "a"}, ["rest"]),
        # Characters after the closing "---" stay at the start of the body.
        ("---\nname: a\n----x\nrest", {"name": "a"}, ["-x\nrest"]),
        # Without an opening "---" a thematic break is body, not the end of front matter.
        ("Intro: here\n---\nmore", {"name": "Untitled Skill"}, ["Intro: here\n---\nmore"]),
    ],
)
def test_import_front_matter_boundaries(text, pairs, content):
    skill = imported(text)
    assert skill["attrs"]["pairs"] == pairs
    assert texts(skill["content"]) == content


@pytest.mark.parametrize(
    "section, expected",
    [
        ("3. a\n7. b\n\n9. c", [("1", ["a"]), ("2", ["b"]), ("3", ["c"])]),
        ("Intro\n1. a\nStep 2. not numbered\n10.no space\n 2.  spaced ", [("1", ["a"]), ("2", [" spaced"])]),
        ("Just do it.\nThen stop.", [("1", ["Just do it.\nThen stop."])]),
        ("", [("1", [""])]),
    ],
)
def test_import_numbers_steps_by_position(section, expected):
    assert steps("## Steps\n" + section + "\n") == expected


@pytest.mark.parametrize(
    "heading, skill_type",
    [
        ("Steps", "Step"), ("PROCEDURE", "Step"), ("checklist", "Step"), ("Instructions", "Step"),
        ("Verify", "Verify"), ("Testing", "Verify"), ("Verification", "Verify"),
        ("Requirements", "Precondition"), ("Prerequisites", "Precondition"),
        ("Preconditions", "Precondition"), ("Usage", "Example"), ("Examples", "Example"),
        ("Tools", "Tool"), ("Commands", "Tool"), ("Output", "OutputContract"),
        ("Expected Output", "OutputContract"), ("Fallback", "Fallback"), ("Recovery", "Fallback"),
        ("Red Flags", "RedFlag"), ("Anti-Patterns", "RedFlag"), ("Common Mistakes", "RedFlag"),
        ("Choose", "Decision"), ("Options", "Decision"), ("DECISION", "Decision"),
        ("Step", None), ("Steps:", None), ("Red  Flags", None), ("Tools Used", None),
    ],
)
def test_import_maps_headings_after_lower_casing(heading, skill_type):
    (child,) = children(f"## {heading}  \ntext\n")
    if skill_type is None:
        assert child["type"] == "Section"
    else:
        assert (child["type"], child["skill_type"]) == ("SkillBlock", skill_type)


def test_import_keeps_bullets_of_a_recognised_section_or_its_whole_text():
    tools, verify, fallback = children(
        "## Tools\nUse these:\n- git\n* make  \n-no\n\n## Verify\nRun it.\nCheck it.\n## Fallback\n"
    )
    assert tools["title"] == [{"type": "Text", "text": "Tools"}]
    assert tools["attrs"] == {"id": None, "pairs": {}}
    assert texts(tools["content"]) == ["git\nmake"]
    assert texts(verify["content"]) == ["Run it.\nCheck it."]
    assert fallback["content"] == []


def test_import_keeps_unknown_sections_as_sections():
    notes, empty = children("## Notes & Tips\n\n  Some **text**\n\n## Empty\n\n")
    assert notes == {
        "type": "Section",
        "attrs": {"id": None, "pairs": {}},
        "title": [{"type": "Text", "text": "Notes & Tips"}],
        "children": [
            {
                "kind": {"type": "Paragraph", "content": [{"type": "Text", "text": "Some **text**"}]},
                "span": {"start": 0, "end": 0},
            }
        ],
    }
    assert empty["children"] == []


def test_import_is_line_oriented():
    skill = imported(
        "# T\npre\n##no space\n### Deeper\n## Notes\n# Not a title\n```\n## Fenced\n```\n"
    )
    assert texts(skill["content"]) == ["pre\n##no space\n### Deeper"]
    notes, fenced = [c["kind"] for c in skill["children"]]
    assert texts(notes["children"][0]["kind"]["content"]) == ["# Not a title\n```"]
    assert texts(fenced["title"]) == ["Fenced"]


def test_import_reads_crlf_like_lf():
    text = "---\nname: a\n---\n# T\nIntro\n\n## Steps\n1. one\n2. two\n## Tools\n- x\n- y\n## Other\nz\n"
    assert vantrel.import_skill_md(text.replace("\n", "\r\n")) == vantrel.import_skill_md(text)


STEP_HEADINGS = {"steps", "procedure", "checklist", "instructions"}


def test_real_skill_files_are_there():
    assert len(REAL_FILES) >= 40, f"no SKILL.md corpus under {CORPUS}"


@pytest.mark.parametrize("path", REAL_FILES, ids=lambda p: p.name)
def test_import_reads_real_skill_files(path):
    text = path.read_text(encoding="utf-8")
    skill = imported(text)
    assert skill["skill_type"] == "Skill"
    assert skill["attrs"]["pairs"]["name"]
    headings = [line.strip()[3:].strip() for line in text.splitlines() if line.strip().startswith("## ")]
    titled = [texts(c["kind"]["title"])[0] for c in skill["children"] if c["kind"]["title"]]
    assert titled == [h for h in headings if h.lower() not in STEP_HEADINGS]


# ---- export -------------------------------------------------------------------

def test_export_of_a_bare_skill():
    # The full hash of a bare skill is that of its canonical form, written out here.
    form = b"(17:kwo-skill-full-v1(10:SkillBlock5:Skill()()()()()))"
    assert vantrel.export_skill_md("@skill\n@/skill\n") == (
        "---\nname: unnamed\nversion: 1\n"
        "hash: sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
        f"full_hash: kwo-skill-full-v1:sha256:{hashlib.sha256(form).hexdigest()}\n"
        "---\n\n# unnamed\n\n"
    )


def test_export_writes_front_matter_text_steps_and_sections():
    source = """@skill[name=deploy, description=Ship the service, version=3, id=d]: Deploy
Use `kwo` as [the *guide*](http://g) says.
@step[order=1]: First
Build it.
@verify: Check
Health answers.
@step: Second
Ship ![it](i.png).
@tool
@step[order=+5]
Tag @ref[release].
@precondition
@scenario
@step: nested, never written
@/scenario
@/skill
"""
    digest, full = vantrel.hash_skill(source), vantrel.hash_skill_full(source)
    assert vantrel.export_skill_md(source) == (
        "---\nname: deploy\ndescription: Ship the service\nversion: 3\n"
        f"hash: {digest}\nfull_hash: {full}\n---\n\n# deploy\n\n"
        "Use `kwo` as [the guide](http://g) says.\n\n"
        "## Steps\n\n"
        "1. Build it.\n"
        "## Verification\n\nHealth answers.\n\n"
        "2. Ship ![it](i.png).\n"
        "## Commands\n\n"
        "5. Tag release.\n"
        "## Prerequisites\n\n"
        "## Scenario\n\n"
    )


EXPORT_HEADINGS = [
    ("skill", "Skill"), ("verify", "Verification"), ("precondition", "Prerequisites"),
    ("output_contract", "Expected Output"), ("decision", "Options"), ("tool", "Commands"),
    ("fallback", "Fallback"), ("red_flag", "Anti-patterns"), ("example", "Examples"),
    ("scenario", "Scenario"), ("artifact_skill", "Artifact Skill"),
    ("input_schema", "Input Schema"), ("template", "Template"), ("binding", "Binding"),
    ("generate", "Generate"), ("export", "Export"),
]
CONTAINERS = {"skill", "scenario", "artifact_skill"}


def test_export_heads_each_kind_of_sub_block():
    body = "".join(
        f"@{name}\n{name} text\n" + (f"@/{name}\n" if name in CONTAINERS else "")
        for name, _ in EXPORT_HEADINGS
    )
    text = vantrel.export_skill_md("@skill\n" + body + "@/skill\n")
    assert text.split("# unnamed\n\n", 1)[1] == "".join(
        f"## {heading}\n\n{name} text\n\n" for name, heading in EXPORT_HEADINGS
    )


@pytest.mark.parametrize(
    "orders, numbers",
    [
        (["1", "5", None], ["1", "5", "3"]),
        (["-2", "abc", ""], ["1", "2", "3"]),
        (["007", "4294967295", "4294967296"], ["7", "4294967295", "3"]),
        (["+", "1.0", "++3"], ["1", "2", "3"]),
    ],
)
def test_export_numbers_steps_by_order_or_position(orders, numbers):
    steps_source = "".join(
        f"@step[order={order}]\nstep\n" if order is not None else "@step\nstep\n" for order in orders
    )
    text = vantrel.export_skill_md("@skill\n" + steps_source + "@/skill\n")
    assert text.split("## Steps\n\n", 1)[1] == "".join(f"{n}. step\n" for n in numbers)


@pytest.mark.parametrize(
    "attrs, front, heading",
    [
        ("name=, description=", "name: \nversion: 1\n", "# \n"),
        ("name=x, version=", "name: x\nversion: \n", "# x\n"),
    ],
)
def test_export_writes_empty_attribute_values_raw(attrs, front, heading):
    text = vantrel.export_skill_md(f"@skill[{attrs}]\n@/skill\n")
    assert text.startswith("---\n" + front + "hash: ")
    assert text.endswith("---\n\n" + heading + "\n")


def test_export_then_import_keeps_steps_and_sections():
    source = """@skill[name=deploy, description=Ship it]: Deploy
Intro text.
@precondition
Access to the cluster.
@step
Build the image.
@step
Push the image.
@verify
The pods are ready.
@tool
kubectl
@red_flag
Skipping the checks.
@/skill
"""
    skill = imported(vantrel.export_skill_md(source))
    assert skill["attrs"]["pairs"] == {
        "description": "Ship it",
        "hash": vantrel.hash_skill(source),
        "full_hash": vantrel.hash_skill_full(source),
        "name": "deploy",
        "version": "1",
    }
    assert texts(skill["content"]) == ["Intro text."]
    assert [
        (c["kind"]["skill_type"], texts(c["kind"]["content"])) for c in skill["children"]
    ] == [
        ("Precondition", ["Access to the cluster."]),
        ("Step", ["Build the image."]),
        ("Step", ["Push the image."]),
        ("Verify", ["The pods are ready."]),
        ("Tool", ["kubectl"]),
        ("RedFlag", ["Skipping the checks."]),
    ]
