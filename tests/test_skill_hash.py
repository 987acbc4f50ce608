"""Content hash of a skill."""
import hashlib

import pytest

import vantrel
from small_stack import run_on_small_stack

EMPTY = "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"

BASE = """@skill[name=deploy, version=2]: Deploy
Use this skill to deploy.
@step[id=build, order=1]: Build
Run the build.
@/skill
"""


def sha(text):
    return "sha256:" + hashlib.sha256(text.encode()).hexdigest()


def test_hash_covers_content_and_sub_blocks_in_canonical_form():
    source = """@skill[name=deploy, version=2]: Deploy
Use this skill to deploy.
@step[id=build, order=1, hash=abc, b=2]: Build
Run `make`, read [the *docs*](http://x) and ![logo](l.png) @ref[intro].
@scenario[kind=smoke]
@verify: Check
The **health** endpoint ~answers~.
@/scenario
@/skill
"""
    assert vantrel.hash_skill(source) == sha(
        "Use this skill to deploy.\n"
        "Step b=2 order=1\n"
        "Run make, read the docshttp://x and logol.png intro.\n"
        "Scenario kind=smoke\n"
        "\n"
        "Verify\n"
        "The health endpoint answers."
    )


@pytest.mark.parametrize("source", ["@skill\n@/skill\n", "@skill[name=x, id=y]: Title\n\n\n@/skill"])
def test_empty_skill_hashes_zero_bytes(source):
    assert vantrel.hash_skill(source) == EMPTY


@pytest.mark.parametrize(
    "edited",
    [
        BASE.replace("@skill[name=deploy, version=2]: Deploy", "@skill[name=ship, id=s]: Ship it"),
        BASE.replace("@step[id=build, order=1]: Build", "@step[id=other, order=1, hash=x]: Other"),
        BASE.replace("\n", "\r\n"),
        "\n\n" + BASE + "\n\n",
    ],
    ids=["skill label", "step id title and stored hash", "crlf", "outer blank lines"],
)
def test_hash_ignores_labels_and_line_endings(edited):
    assert vantrel.hash_skill(edited) == vantrel.hash_skill(BASE)


@pytest.mark.parametrize(
    "edited",
    [
        BASE.replace("Run the build.", "Run the  build."),
        BASE.replace("order=1", "order=2"),
        BASE.replace("@step[", "@verify["),
        BASE.replace("@/skill", "@step\n@/skill"),
    ],
    ids=["inner white space", "step attribute", "step type", "extra empty step"],
)
def test_hash_follows_sub_block_content(edited):
    assert vantrel.hash_skill(edited) != vantrel.hash_skill(BASE)


@pytest.mark.parametrize(
    "source",
    [
        "",
        "Just prose.",
        "@step: lone\nDo it.\n",
        "@section: Wrapper\n  @skill\n  text\n  @/skill\n",
    ],
)
def test_only_a_top_level_skill_counts(source):
    for call in (vantrel.hash_skill, vantrel.export_skill_md):
        with pytest.raises(ValueError, match="^No @skill block found$"):
            call(source)


def test_first_top_level_skill_is_chosen():
    source = "@step: lone\n@skill\nfirst\n@/skill\n@skill\nsecond\n@/skill\n"
    assert vantrel.hash_skill(source) == sha("first")


def test_deep_skill_tree_on_a_small_stack():
    depth = 5000
    source = "@skill\n" + "@scenario\n" * depth + "@step\nx\n" + "@/scenario\n" * depth + "@/skill\n"
    results = []

    def run():
        results.append(vantrel.hash_skill(source))
        results.append(vantrel.export_skill_md(source))

    run_on_small_stack(run)
    assert len(results) == 2 and results[0].startswith("sha256:")
