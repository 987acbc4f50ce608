"""LML rendering in its five modes: frame, legend, tags, attributes, blocks, inlines."""
import pytest
import vantrel

from irdoc import (HARD, HR, SOFT, callout, code, codeblock, doc, em, footnote, image, item,
                   link, lst, media, para, quote, ref, section, semantic, skill, strong, table)

LEGEND = ("# Tags: SK=Skill ST=Step VER=Verify PRE=Precondition OC=OutputContract "
          "DEC=Decision TL=Tool FB=Fallback RF=RedFlag EX=Example CL=Claim EV=Evidence "
          "DEF=Definition THM=Theorem ASM=Assumption RES=Result CON=Conclusion "
          "REQ=Requirement REC=Recommendation N=Note W=Warning I=Info T=Tip\n")
MODES = ["lml", "lml-compact", "lml-conservative", "lml-moderate", "lml-aggressive"]


def lml(mode, *blocks, **metadata):
    return vantrel.render(doc(*blocks, **metadata), mode)


def inner(mode, *blocks):
    """The blocks' text without the legend and document frame of the mode."""
    out = lml(mode, *blocks)
    bare = lml(mode)
    head = bare[: -len("[/DOC]\n")] if bare.endswith("[/DOC]\n") else bare
    assert out.startswith(head) and out.endswith(bare[len(head):])
    return out[len(head): len(out) - (len(bare) - len(head))]


# ---- frame, legend, metadata -------------------------------------------------------

@pytest.mark.parametrize("mode, empty, with_metadata", [
    ("lml", "[DOC]\n[/DOC]\n", '[DOC title="My Doc" version=2]\n[/DOC]\n'),
    ("lml-compact", "[DOC]\n[/DOC]\n", '[DOC title="My Doc" version=2]\n[/DOC]\n'),
    ("lml-conservative", LEGEND + "[DOC]\n[/DOC]\n",
     LEGEND + '[DOC title="My Doc" version=2]\n[/DOC]\n'),
    ("lml-moderate", LEGEND, LEGEND + "#title: My Doc\n#version: 2\n"),
    ("lml-aggressive", "", "#title: My Doc\n#version: 2\n"),
])
def test_frame(mode, empty, with_metadata):
    assert lml(mode) == empty
    assert lml(mode, version="2", title="My Doc") == with_metadata


def test_legend_line_is_280_bytes():
    assert len(LEGEND.encode()) == 280


def test_metadata_lines_are_in_key_byte_order_and_unquoted():
    assert lml("lml-aggressive", alpha="a b", Zeta='"z"') == '#Zeta: "z"\n#alpha: a b\n'


# ---- attributes ----------------------------------------------------------------------

def test_attribute_values_are_quoted_only_when_needed():
    block = section("T", id="s", a="", b="x]y", c='say "hi"', d="plain", e="tab\there")
    assert inner("lml", block) == (
        '[SECTION id=s a="" b="x]y" c="say "hi"" d=plain e=tab\there] T\n[/SECTION]\n')
    # The aggressive mode never quotes attribute values.
    assert inner("lml-aggressive", skill("Step", id="s", a="", c="two words")) == \
        "@step(id=s, a=, c=two words)\n"


# ---- blocks in the bracket modes -------------------------------------------------------

BRACKET_BLOCKS = [
    (para("a", SOFT, "b"), "a b\n\n"),
    (section("Title", para("a"), id="s"), "[SECTION id=s] Title\na\n\n[/SECTION]\n"),
    (section([]), "[SECTION] \n[/SECTION]\n"),
    (semantic("Claim", "boils.", title="Water", id="c1", refs="e"),
     "[CLAIM id=c1 refs=e] Water\nboils.\n\n"),
    (semantic("Evidence", "x"), "[EVIDENCE]\nx\n\n"),
    (callout("Warning", "careful", id="w"), "[WARNING] careful\n\n"),
    (table([["A"], "B"], [["1", "2", "3"], []], caption="Env", id="t"),
     "[TABLE id=t] Env\n| A | B |\n| --- | --- |\n| 1 | 2 | 3 |\n|\n[/TABLE]\n\n"),
    (table([], []), "[TABLE]\n|\n|\n[/TABLE]\n\n"),
    (media("Figure", "a.png", caption=["Lo", em("go")], id="f", pairs={"k": "v"},
           alt="Company logo", width=10, height=20, duration=3.0, mime="image/png",
           poster="p.png"),
     '[FIGURE id=f k=v src=a.png alt="Company logo" width=10 height=20 duration=3 '
     "mime=image/png poster=p.png] Logo\n\n"),
    (media("Audio", "a.mp3", duration=12.5), "[AUDIO src=a.mp3 duration=12.5]\n\n"),
    (media("Audio", "a.mp3", duration=90.0), "[AUDIO src=a.mp3 duration=90]\n\n"),
    (media("Video", "my v.mp4", duration=1e20),
     '[VIDEO src="my v.mp4" duration=100000000000000000000]\n\n'),
    (media("Video", "", duration=1e-7), '[VIDEO src="" duration=0.0000001]\n\n'),
    (media("Video", "v", duration=-1.5e300), f"[VIDEO src=v duration=-15{'0' * 299}]\n\n"),
    (media("Video", "v", duration=123.456), "[VIDEO src=v duration=123.456]\n\n"),
    (codeblock("make\n", lang="sh", id="c"), "[CODE lang=sh]\nmake\n[/CODE]\n\n"),
    (codeblock("make"), "[CODE]\nmake\n[/CODE]\n\n"),
    (codeblock(""), "[CODE]\n\n[/CODE]\n\n"),
    (quote(para("q"), quote()), "[QUOTE]\nq\n\n[QUOTE]\n[/QUOTE]\n\n[/QUOTE]\n\n"),
    (lst(item("a", lst("b", item("c", para("p")))), "d", ordered=True),
     "1. a\n- b\n- c\np\n\n\n2. d\n\n"),
    (lst(), "\n"),
    (HR, "---\n\n"),
]


@pytest.mark.parametrize("block, expected", BRACKET_BLOCKS)
def test_bracket_block(block, expected):
    assert inner("lml", block) == expected


INLINES = [
    (["a", em("b", strong("c")), "d"], "abcd"),
    ([code("x`y"), " ", footnote("fn ", em("e"))], "x`y fn e"),
    ([link("https://u", "docs ", strong("here"))], "docs here (https://u)"),
    ([image("a b", "i.png")], "![a b](i.png)"),
    ([ref("sec"), SOFT, "x", HARD, "y"], "@sec x\ny"),
]


@pytest.mark.parametrize("inlines, expected", INLINES)
def test_inline_plain_text(inlines, expected):
    for mode in MODES:
        assert inner(mode, para(*inlines)) == expected + "\n\n"


def test_deeply_nested_inlines_keep_their_text():
    inline = link("u", "x")
    for _ in range(55):
        inline = em(inline)
    assert inner("lml", para(inline)) == "x (u)\n\n"


# ---- skill blocks and tags ---------------------------------------------------------------

DEPLOY = skill("Skill", "Use it.", skill("Step", "Build."), title="Deploy", name="deploy")


@pytest.mark.parametrize("mode, expected", [
    ("lml", "[SKILL name=deploy] Deploy\nUse it.\n[STEP]\nBuild.\n\n[/SKILL]\n\n"),
    ("lml-conservative", "[SK name=deploy] Deploy\nUse it.\n[ST]\nBuild.\n\n[/SK]\n\n"),
    ("lml-moderate", "[SK name=deploy] Deploy\nUse it.\n[ST]\nBuild.\n\n[/SK]\n\n"),
    ("lml-aggressive", "@skill(name=deploy): Deploy Use it.\n@step: Build.\n"),
])
def test_skill_with_a_step(mode, expected):
    assert inner(mode, DEPLOY) == expected


@pytest.mark.parametrize("mode, skill_text, step_text", [
    ("lml", "[SKILL]\n[/SKILL]\n\n", "[STEP]\n\n"),
    ("lml-compact", "[SKILL]\n[/SKILL]\n\n", "[STEP]\n\n"),
    ("lml-conservative", "[SK]\n[/SK]\n\n", "[ST]\n\n"),
    ("lml-moderate", "[SK]\n\n", "[ST]\n\n"),
])
def test_childless_blocks_close_only_when_a_skill_in_a_framed_mode(mode, skill_text, step_text):
    assert inner(mode, skill("Skill")) == skill_text
    assert inner(mode, skill("Step")) == step_text


def test_compact_mode_leaves_out_examples_at_any_depth():
    scenario = skill("Scenario", [], skill("Example", "e1", skill("Step", "s")),
                     skill("Example", "e2"), title="S")
    assert inner("lml-compact", scenario, skill("Example", "top")) == \
        "[SCENARIO] S\n[/SCENARIO]\n\n"
    assert inner("lml", scenario) == (
        "[SCENARIO] S\n[EXAMPLE]\ne1\n[STEP]\ns\n\n[/EXAMPLE]\n\n[EXAMPLE]\ne2\n\n"
        "[/SCENARIO]\n\n")


SKILL_TAGS = [  # (type, long, short, aggressive)
    ("Skill", "SKILL", "SK", "@skill"), ("Step", "STEP", "ST", "@step"),
    ("Verify", "VERIFY", "VER", "@verify"), ("Precondition", "PRECONDITION", "PRE", "@pre"),
    ("OutputContract", "OUTPUT_CONTRACT", "OC", "@output"),
    ("Decision", "DECISION", "DEC", "@decision"), ("Tool", "TOOL", "TL", "@tool"),
    ("Fallback", "FALLBACK", "FB", "@fallback"), ("RedFlag", "RED_FLAG", "RF", "@redflag"),
    ("Example", "EXAMPLE", "EX", "@example"), ("Scenario", "SCENARIO", "SCN", "@scenario"),
    ("ArtifactSkill", "ARTIFACT_SKILL", "ART", "@artifact_skill"),
    ("InputSchema", "INPUT_SCHEMA", "INP", "@input_schema"),
    ("Template", "TEMPLATE", "TPL", "@template"), ("Binding", "BINDING", "BND", "@binding"),
    ("Generate", "GENERATE", "GEN", "@generate"), ("Export", "EXPORT", "EXP", "@export"),
]
SEMANTIC_TAGS = [
    ("Claim", "CLAIM", "CL"), ("Evidence", "EVIDENCE", "EV"),
    ("Definition", "DEFINITION", "DEF"), ("Theorem", "THEOREM", "THM"),
    ("Assumption", "ASSUMPTION", "ASM"), ("Result", "RESULT", "RES"),
    ("Conclusion", "CONCLUSION", "CON"), ("Requirement", "REQUIREMENT", "REQ"),
    ("Recommendation", "RECOMMENDATION", "REC"),
]
CALLOUT_TAGS = [("Note", "NOTE", "N"), ("Warning", "WARNING", "W"), ("Info", "INFO", "I"),
                ("Tip", "TIP", "T")]


def test_tag_vocabulary():
    for kind, long, short, aggressive in SKILL_TAGS:
        block = skill(kind, "x", para("p"))
        assert inner("lml", block) == f"[{long}]\nx\np\n\n[/{long}]\n\n"
        assert inner("lml-moderate", block) == f"[{short}]\nx\np\n\n[/{short}]\n\n"
        assert inner("lml-aggressive", block) == f"{aggressive}:\nx\np\n\n"
    for kind, long, short in SEMANTIC_TAGS:
        assert inner("lml", semantic(kind, "x")) == f"[{long}]\nx\n\n"
        assert inner("lml-conservative", semantic(kind, "x")) == f"[{short}]\nx\n\n"
        assert inner("lml-aggressive", semantic(kind, "x")) == f"@{kind.lower()}: x\n\n"
    for kind, long, short in CALLOUT_TAGS:
        assert inner("lml", callout(kind, "x")) == f"[{long}] x\n\n"
        assert inner("lml-moderate", callout(kind, "x")) == f"[{short}] x\n\n"
        assert inner("lml-aggressive", callout(kind, "x")) == f"> [{long}] x\n\n"


# ---- the aggressive mode -------------------------------------------------------------------

AGGRESSIVE_BLOCKS = [
    (section("Setup", section("Details", para("x")), quote(section("Q")),
             lst(item("i", section("L")))),
     "# Setup\n## Details\nx\n\n> ### Q\n- i\n### L\n\n"),
    (semantic("Claim", "at 100 degrees.", title="Water boils", id="c"),
     "@claim: Water boils \u2014 at 100 degrees.\n\n"),
    (semantic("Claim", "at 100 degrees."), "@claim: at 100 degrees.\n\n"),
    (table(["A"], [["1"]], caption="Env", id="t"), "@table: Env\n| A |\n| --- |\n| 1 |\n\n"),
    (table([], []), "@table:\n|\n|\n\n"),
    (media("Figure", "a.png", alt="Logo", id="f1"), "@fig(src=a.png, alt=Logo(id=f1))\n\n"),
    (media("Figure", "my a.png", caption="Cap", alt="Company logo", width=3, height=4,
           poster="", id="f", pairs={"k": "v"}),
     '@fig(src=my a.png, alt="Company logo", w=3, h=4, poster=""(id=f, k=v)): Cap\n\n'),
    (media("Video", "v.mp4", duration=12.5, mime="video/mp4"), "@vid(src=v.mp4, dur=12.5)\n\n"),
    (media("Audio", "a.mp3", duration=90.0), "@audio(src=a.mp3, dur=90)\n\n"),
    (codeblock("make", lang="sh"), "```sh\nmake\n```\n\n"),
    (codeblock("x\n"), "```\nx\n```\n\n"),
    (quote(para("p"), lst("a", "b")), "> p\n\n> - a\n- b\n\n"),
    (quote(), ""),
    (lst("a", item("b", para("c")), ordered=True), "1. a\n2. b\nc\n\n\n"),
    (HR, "---\n\n"),
    (skill("Step"), "@step\n"),
    (skill("Step", "Run the build."), "@step: Run the build.\n"),
    (skill("Step", "Run the build.", title="Build", id="build"),
     "@step(id=build): Build Run the build.\n"),
    (skill("Skill", "Use it.", skill("Step")), "@skill:\nUse it.\n@step\n"),
    (skill("Skill", [], skill("Step")), "@skill:\n@step\n"),
    (skill("Skill", [], skill("Step"), title="Deploy", name="deploy"),
     "@skill(name=deploy): Deploy\n@step\n"),
]


@pytest.mark.parametrize("block, expected", AGGRESSIVE_BLOCKS)
def test_aggressive_block(block, expected):
    assert inner("lml-aggressive", block) == expected


def test_aggressive_document():
    assert lml("lml-aggressive", para("Hi"), title="T") == "#title: T\nHi\n\n"
