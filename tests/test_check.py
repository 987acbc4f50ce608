"""check: every rule points at the exact line and column, suppression markers and
configuration decide what is reported, and lint stays as it was."""
import json

import pytest

import vantrel
from shared_corpus import corpus_files, needs_corpus
T = "#title: t\n\n"  # keeps missing-title out of the way


def findings(text, fmt="kwo", **kwargs):
    return json.loads(vantrel.check(text, fmt, **kwargs))


def where(text, rule, fmt="kwo"):
    """(line, column, end_line, end_column) of every finding of `rule`."""
    return [(f["line"], f["column"], f["end_line"], f["end_column"])
            for f in findings(text, fmt) if f["rule"] == rule]


# One fixture per rule: the finding covers exactly the words named.
POSITIONS = [
    ("claim-without-evidence", T + "Intro.\n\n@section: S\n@claim[c]: Water boils\n", (6, 1, 6, 23)),
    ("broken-reference", T + "Text\n\n@section: S\nSee @ref[gone] now.\n", (6, 5, 6, 15)),
    ("broken-evidence-link", T + "@claim[c, refs=ev9]: x\n", (3, 16, 3, 19)),
    ("orphaned-media", T + "> quoted\n> @figure[alt=x]: Logo\n", (4, 3, 4, 23)),
    ("duplicate-id", T + "@callout[a]\nx\n\n- item\n  @callout[a]\n  y\n", (7, 12, 7, 13)),
    ("duplicate-id", T + "@callout[id=x]\nx\n\n@table[id = x]: y\n", (6, 13, 6, 14)),
    ("empty-section", T + "@section[top]: Top\n", (3, 1, 3, 19)),
    ("empty-section", T + "- item\n  @section[deep]: Deep\n", (4, 3, 4, 23)),
    ("missing-title", "Just text.\n", (1, 1, 1, 11)),
    ("empty-footnote", T + "Para with ~~ in it.\n", (3, 11, 3, 13)),
    ("malformed-table", T + "@section: S\n@table: Caption\n| a | b |\n", (4, 1, 4, 16)),
    ("undefined-term", T + "@definition: d\n*API* is an interface\n\n@evidence: e\n\n@claim: c\nthe *SDK* works\n",
     (9, 6, 9, 9)),
    ("unknown-directive", T + "@note: keep this\nand this\n", (3, 1, 3, 6)),
    ("unclosed-container", T + "@skill[name=a, description=d]: S\n@scenario: inner\n@/skill\n",
     (4, 1, 4, 10)),
    ("stray-closing-line", T + "Text.\n\n  @/skill\n@/step\n", (6, 1, 6, 7)),
    ("byte-order-mark", "\ufeff#title: t\n", (1, 1, 1, 2)),
    ("legacy-end", "@skill: S\n@step: a\n  @end\n", (3, 3, 3, 7)),
    ("duplicate-step-order",
     T + "@skill[name=a, description=d]: S\n@step[order=1]: a\n@step[order=1]: b\n@/skill\n",
     (5, 7, 5, 13)),
    ("empty-reference", T + "See @ref[a] and @ref[] here.\n", (3, 17, 3, 23)),
    ("skill-missing-name", T + "@skill[description=d]: S\n@/skill\n", (3, 1, 3, 7)),
    ("skill-missing-description", T + "@skill[name=ok]: S\n@/skill\n", (3, 1, 3, 7)),
    ("skill-name-format", T + "@skill[name=Not_OK, description=d]: S\n@/skill\n", (3, 8, 3, 13)),
    ("skill-description-too-long", T + "@skill[name=a, description=" + "d" * 1025 + "]: S\n@/skill\n",
     (3, 16, 3, 28)),
    ("skill-body-too-long", T + "@skill[name=a, description=d]: S\n" + "x\n" * 500 + "@/skill\n",
     (3, 1, 3, 33)),
    ("suppression-without-reason", T + "Text kwo-audit-allow empty-section\n", (3, 6, 3, 35)),
]


@pytest.mark.parametrize("rule, text, position", POSITIONS)
def test_each_rule_points_at_its_words(rule, text, position):
    assert position in where(text, rule)


def test_columns_count_characters_and_lines_count_crlf_sources():
    text = "#title: t\r\n\r\nÉtude ✓ @ref[gone]\r\n"
    assert where(text, "broken-reference") == [(3, 9, 3, 19)]


SKILL_MD = [
    ("---\ndescription: d\n---\n# T\n", "skill-missing-name", (1, 1, 1, 4)),
    ("---\nname: x\n---\n# T\n", "skill-missing-description", (1, 1, 1, 4)),
    ("---\nname: Bad Name\ndescription: d\n---\n", "skill-name-format", (2, 1, 2, 15)),
    ("---\nname: ok\ndescription: >\n  " + "w " * 600 + "\n---\n", "skill-description-too-long",
     (3, 1, 3, 15)),
    ("---\nname: ok\ndescription: d\n---\n" + "line\n" * 501, "skill-body-too-long", (5, 1, 5, 5)),
]


@pytest.mark.parametrize("text, rule, position", SKILL_MD)
def test_skill_md_front_matter_rules(text, rule, position):
    assert where(text, rule, "skill-md") == [position]


def test_valid_skill_md_front_matter_is_quiet_and_has_no_title_finding():
    text = "---\nname: good-name\ndescription: 'Does a thing.'\n---\n# T\nBody.\n"
    assert findings(text, "skill-md") == []


@pytest.mark.parametrize("fmt, text", [
    ("markdown", "# Title\n\nSome text.\n"),
    ("html", "<p>Text</p>"),
    ("json", vantrel.parse("#title: t\n\n@section: S\n")),
])
def test_imported_formats_are_checked(fmt, text):
    rules = {f["rule"] for f in findings(text, fmt)}
    assert rules <= {"missing-title", "empty-section"}
    assert all(f["line"] >= 1 for f in findings(text, fmt))


# Imported blocks keep no positions: each finding is placed on the line holding the
# block's words, past front matter, the page's head and the IR's metadata.
IMPORTED_POSITIONS = [
    ("markdown", "# Guide\n\nIntro.\n\n## Empty\n", (5, 1, 5, 9)),
    ("markdown", "# Guide\n\nLet's Go there.\n\n## Go\n", (5, 1, 5, 6)),  # not the paragraph's "Go"
    ("markdown", "# Guide\n\nText.\n\n> ## Quoted *empty*\n", (5, 1, 5, 20)),
    ("skill-md", "---\nname: demo\ndescription: Empty things\n---\n\n# Demo\n\nBody.\n\n## Empty\n",
     (10, 1, 10, 9)),
    ("html", "<html><head><title>Empty</title></head>\n<body>\n<h1>T</h1>\n<p>Empty words</p>\n"
             "<h2>Empty</h2>\n</body></html>\n", (5, 1, 5, 15)),
    ("html", "<body><h1>T</h1><p>Text</p><h2>Tom &amp; Jerry</h2></body>", (1, 32, 1, 59)),  # one line
    ("json", vantrel.parse("#title: Empty\n\nIntro.\n\n@section: Empty\n"), (31, 13, 31, 28)),
]


@pytest.mark.parametrize("fmt, text, position", IMPORTED_POSITIONS)
def test_imported_findings_stand_on_the_line_of_their_words(fmt, text, position):
    assert where(text, "empty-section", fmt) == [position]


@pytest.mark.parametrize("fmt, text, lines", [
    # the blocks under an imported heading follow it: only B (another heading next) and C
    # (the end) are empty
    ("markdown", "# T\n\n## A\n\ntext\n\n## B\n\n## C\n", [7, 9]),
    ("html", "<body>\n<h1>T</h1>\n<h2>A</h2>\n<p>x</p>\n<h2>B</h2>\n</body>", [5]),
    ("kwo", T + "@section: A\n\ntext\n", [3]),  # in KWO a blank line ends the section
])
def test_imported_sections_hold_the_blocks_that_follow_them(fmt, text, lines):
    assert [w[0] for w in where(text, "empty-section", fmt)] == lines


@pytest.mark.parametrize("fmt, message", [
    ("yaml", "Unknown format: yaml (valid: kwo, skill-md, markdown, html, json)"),
])
def test_unknown_format_names_the_valid_ones(fmt, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        vantrel.check("x", fmt)


def test_invalid_json_ir_raises():
    with pytest.raises(ValueError, match="^Invalid JSON IR: "):
        vantrel.check("{", "json")


def test_findings_are_sorted_by_position_and_carry_every_field():
    text = "@note: a\n\n@section: S\n\n@ref[x]\n"
    result = findings(text)
    assert [list(f) for f in result] == [
        ["rule", "severity", "message", "line", "column", "end_line", "end_column"]] * len(result)
    assert [(f["line"], f["column"]) for f in result] == sorted((f["line"], f["column"]) for f in result)


def test_unknown_directive_says_how_many_lines_it_drops():
    [finding] = [f for f in findings(T + "@note: a\nb\nc\n") if f["rule"] == "unknown-directive"]
    assert finding["message"] == "Unknown directive '@note' stays literal text and the 2 line(s) below it are dropped"


def test_a_closed_skill_with_name_and_description_is_clean():
    text = T + "@skill[name=deploy, description=Deploys it]: S\nUse it.\n@step[order=1]: a\n@step[order=2]: b\n@/skill\n"
    assert findings(text) == []


def test_lint_is_unchanged_beside_check():
    text = "@section: S\n> @section: inner\n"
    lint = json.loads(vantrel.lint(text))
    assert [r["check"] for r in lint if not r["passed"]] == ["EmptySections", "MissingMetadata"]
    assert list(lint[0]) == ["block_id", "check", "message", "passed", "severity"]


# ---- suppression markers ----------------------------------------------------------

@pytest.mark.parametrize("text, reported", [
    (T + "kwo-audit-allow unknown-directive -- kept for the old viewer\n@note: x\n", []),
    (T + "<!-- kwo-audit-allow unknown-directive -- old viewer -->\n\n@note: x\n", []),
    (T + "@note: x kwo-audit-allow unknown-directive, empty-section -- anything\n", []),
    (T + "kwo-audit-allow empty-section -- another rule\n@note: x\n", ["unknown-directive"]),
    (T + "kwo-audit-allow unknown-directive\n@note: x\n", ["suppression-without-reason", "unknown-directive"]),
    (T + "kwo-audit-allow unknown-directive --   \n@note: x\n", ["suppression-without-reason", "unknown-directive"]),
    (T + "kwo-audit-allow -- no rule named\n@note: x\n", ["suppression-without-reason", "unknown-directive"]),
    (T + "kwo-audit-allow * -- no wildcards\n@note: x\n", ["unknown-directive"]),
    (T + "kwo-audit-allow unknown-directive -- far away\n\nText.\n\n@note: x\n", ["unknown-directive"]),
])
def test_suppression_needs_a_reason_and_reaches_the_next_line(text, reported):
    assert sorted(f["rule"] for f in findings(text)) == reported


# ---- configuration ------------------------------------------------------------------

@pytest.fixture
def project(tmp_path):
    (tmp_path / "docs" / "drafts").mkdir(parents=True)
    doc = tmp_path / "docs" / "drafts" / "a.kwo"
    doc.write_text("@note: x\n\n@section: S\n")
    return tmp_path, doc


@pytest.mark.parametrize("name, config, rules", [
    ("kwo.toml", "", ["empty-section", "missing-title", "unknown-directive"]),
    ("kwo.toml", 'select = ["empty-section"]\n', ["empty-section"]),
    ("kwo.toml", 'ignore = ["missing-title", "unknown-directive"]\n', ["empty-section"]),
    ("kwo.toml", '[per-file-ignores]\n"docs/**/*.kwo" = ["empty-section"]\n', ["missing-title", "unknown-directive"]),
    ("kwo.toml", '[per-file-ignores]\n"other/*.kwo" = ["*"]\n', ["empty-section", "missing-title", "unknown-directive"]),
    ("pyproject.toml", '[tool.kwo]\nignore = ["missing-title"]\n', ["empty-section", "unknown-directive"]),
    ("pyproject.toml", '[project]\nname = "x"\n', ["empty-section", "missing-title", "unknown-directive"]),
])
def test_configuration_found_above_the_file_selects_rules(project, name, config, rules):
    root, doc = project
    (root / name).write_text(config)
    assert sorted(f["rule"] for f in findings(doc.read_text(), path=str(doc))) == rules


def test_severity_override_and_nearest_configuration_wins(project):
    root, doc = project
    (root / "kwo.toml").write_text('ignore = ["*"]\n')
    (root / "docs" / "kwo.toml").write_text('[severity]\nunknown-directive = "error"\n')
    severity = {f["rule"]: f["severity"] for f in findings(doc.read_text(), path=str(doc))}
    assert severity["unknown-directive"] == "Error"
    assert severity["empty-section"] == "Warning"


@pytest.mark.parametrize("config, message", [
    ("select = [", r"kwo\.toml:1:\d+: "),
    ('selekt = ["x"]\n', "unknown key 'selekt'"),
    ('fail-on = "sometimes"\n', "'fail-on' must be one of"),
    ('[severity]\nempty-section = "loud"\n', "must be error, warning or info"),
    ('[severity]\nno-such-rule = "error"\n', "unknown rule 'no-such-rule'"),
    ('[audit]\nallow-hosts = [1]\n', "'allow-hosts' must be a list of strings"),
])
def test_bad_configuration_is_one_line_naming_the_file(project, config, message):
    root, doc = project
    (root / "kwo.toml").write_text(config)
    with pytest.raises(ValueError, match="^Invalid configuration: .*" + message):
        vantrel.check("x", path=str(doc))


def test_audit_allow_lists_and_fail_on_are_accepted(project):
    root, doc = project
    (root / "kwo.toml").write_text('fail-on = "High"\n[audit]\nallow-hosts = ["github.com"]\nallow-installers = ["uv"]\n')
    assert findings("#title: t\n", path=str(doc)) == []


# ---- robustness ------------------------------------------------------------------

@pytest.mark.parametrize("text", [
    "@skill\n" * 5000,
    "> " * 3000 + "@section: x\n",
    "- a\n" + "  " * 2000 + "@note: x\n",
    "@ref[a] " * 20000,
    "kwo-audit-allow " * 5000,
    "kwo-audit-allow a -- r\n" * 5000 + "@note\n",
    "\x00@note\x00\n@/\n@\n",
])
def test_adversarial_sources_check_without_failing(text):
    assert isinstance(findings(text), list)


@needs_corpus
def test_every_corpus_skill_checks():
    for path in corpus_files("skill-md", "**/*.md"):
        text = path.read_text(encoding="utf-8", errors="replace")
        for f in findings(text, "skill-md"):
            assert f["line"] >= 1 and f["column"] >= 1


# ---- every position lies in the text --------------------------------------------------

from hypothesis import given, settings, strategies as st  # noqa: E402

PIECES = ["@section[a]: S", "@skill[name=x]", "@/skill", "@/step", "@step[order=1]: s", "@note: n",
          "> ", "- ", "  ", "@ref[a]", "@ref[]", "~~", "#title: t", "@end", "\ufeff", "kwo-audit-allow unknown-directive -- r", "<!-- kwo-audit-allow x -->",
          "é", "𝒳", "\r", "@claim[a]: c", "@table: t", "| a |", "```", "text"]


@settings(max_examples=300, deadline=None)
@given(st.lists(st.sampled_from(PIECES + ["\n"]), max_size=40), st.sampled_from(["kwo", "skill-md", "markdown", "html"]))
def test_positions_lie_inside_the_text(pieces, fmt):
    text = "".join(pieces)
    lines = text.split("\n")
    for f in findings(text, fmt):
        for line, column in ((f["line"], f["column"]), (f["end_line"], f["end_column"])):
            assert 1 <= line <= len(lines)
            assert 1 <= column <= len(lines[line - 1]) + 1
        assert (f["line"], f["column"]) <= (f["end_line"], f["end_column"])
    outline = json.loads(vantrel.outline(text))
    for entry in outline["symbols"] + outline["ids"] + outline["references"]:
        line, column, end_line, end_column = entry["range"]
        assert 1 <= line <= end_line <= len(lines)


# ---- the symbol tree in the editor's shape ---------------------------------------------

UNIT_WIDTH = {"utf-8": lambda s: len(s.encode("utf-8")), "utf-16": lambda s: len(s.encode("utf-16-le")) // 2,
              "utf-32": len}


def flatten(symbols):
    for symbol in symbols:
        yield symbol
        yield from flatten(symbol["children"])


@settings(max_examples=200, deadline=None)
@given(st.lists(st.sampled_from(PIECES + ["\n"]), max_size=40), st.sampled_from(sorted(UNIT_WIDTH)))
def test_document_symbols_match_the_outline_in_every_unit(pieces, encoding):
    text = "".join(pieces)
    lines = text.split("\n")
    width = UNIT_WIDTH[encoding]

    def position(line, column):
        return {"line": line - 1, "character": width(lines[line - 1][: column - 1])}

    def lsp_range(rng):
        return {"start": position(rng[0], rng[1]), "end": position(rng[2], rng[3])}

    outline = json.loads(vantrel.outline(text))["symbols"]
    tree = json.loads(vantrel.document_symbols(text, encoding))
    assert [(s["name"], s["range"], s["selectionRange"]) for s in flatten(tree)] == [
        (s["name"] or s["kind"], lsp_range(s["range"]), lsp_range(s["name_range"])) for s in outline]
    roots = [i for i, s in enumerate(outline) if s["parent"] is None]
    assert len(tree) == len(roots)


@pytest.mark.parametrize("encoding, end", [("utf-8", 20), ("utf-16", 18), ("utf-32", 17)])
def test_document_symbols_count_columns_in_the_units_asked(encoding, end):
    text = "@section[s]: a\U0001D4B3 b\n@skill[name=x]: X\n@step[order=1]: Go\nrun\n@/skill\n"
    [section, skill] = json.loads(vantrel.document_symbols(text, encoding))
    assert section["range"]["end"] == {"line": 0, "character": end}
    assert (section["kind"], skill["kind"], skill["children"][0]["kind"]) == (3, 5, 12)
    assert [c["name"] for c in skill["children"]] == ["Go"]


def test_document_symbols_refuse_an_unknown_encoding():
    with pytest.raises(ValueError, match="Unknown encoding: latin-1"):
        vantrel.document_symbols("@section: a\n", "latin-1")
