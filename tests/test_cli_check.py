"""kwo where authors work: check findings as PATH:LINE:COL, summary, colour, fail-on,
configuration, JSON and SARIF shapes, folder walking, and the fixes around outputs."""
import importlib.metadata
import json
import os
import pathlib

import jsonschema
import pytest

import vantrel
from shared_corpus import CORPUS, needs_corpus
from test_cli import kwo

DOC = "#title: T\n\nSee @ref[gone] here.\n\n@note: dropped\nlost\n"
CLEAN = "#title: T\n\n@section[a]: A\nSee @ref[a].\n"


@pytest.fixture
def doc(tmp_path):
    path = tmp_path / "doc.kwo"
    path.write_text(DOC)
    return path


def test_lint_reports_path_line_column_severity_rule_and_a_summary(doc):
    result = kwo("lint", doc)
    assert result.stdout == (
        f"{doc}:3:5: error[broken-reference] Reference to 'gone' but no block with that ID exists\n"
        f"{doc}:5:1: warning[unknown-directive] Unknown directive '@note' stays literal text and the 1 line(s)"
        " below it are dropped\n"
        "Found 2 problems (1 error, 1 warning) in 1 file.\n")
    assert result.returncode == 1


def test_quiet_leaves_out_the_summary_and_clean_files_say_so(tmp_path, doc):
    assert "Found" not in kwo("lint", "--quiet", doc).stdout
    clean = tmp_path / "clean.kwo"
    clean.write_text(CLEAN)
    result = kwo("lint", clean)
    assert (result.stdout, result.returncode) == ("No problems in 1 file.\n", 0)
    assert kwo("lint", "--quiet", clean).stdout == ""


@pytest.mark.parametrize("args, env, coloured", [
    (["--color", "always"], {}, True),
    (["--color", "always"], {"NO_COLOR": "1"}, True),
    (["--color", "never"], {}, False),
    ([], {}, False),  # not a terminal
    (["--color=auto"], {"NO_COLOR": "1"}, False),
])
def test_colour(doc, args, env, coloured):
    result = kwo("lint", *args, doc, env={**os.environ, **env})
    assert ("\x1b[" in result.stdout) == coloured


@pytest.mark.parametrize("args, code", [
    ([], 1), (["--fail-on", "warning"], 1), (["--fail-on", "never"], 0), (["--fail-on", "loud"], 2),
])
def test_lint_fail_on(doc, args, code):
    assert kwo("lint", *args, doc).returncode == code


def test_lint_fail_on_warning_only_document(tmp_path):
    path = tmp_path / "w.kwo"
    path.write_text("#title: T\n\n@note: x\n")
    assert kwo("lint", path).returncode == 0
    assert kwo("lint", "--fail-on", "warning", path).returncode == 1
    (tmp_path / "kwo.toml").write_text('fail-on = "warning"\n')
    assert kwo("lint", path).returncode == 1
    assert kwo("lint", "--fail-on", "error", path).returncode == 0  # the command line wins


@pytest.mark.parametrize("config, args, code", [
    ("", [], 0),                                    # the default fails on high
    ('fail-on = "medium"\n', [], 1),
    ('fail-on = "warning"\n', [], 1),              # the check names reach the scan too
    ('fail-on = "critical"\n', [], 0),
    ('[tool.kwo]\nfail-on = "low"\n', [], 1),     # in pyproject.toml
    ('fail-on = "medium"\n', ["--fail-on", "high"], 0),  # the command line wins
    ('fail-on = "never"\n', ["--fail-on", "medium"], 1),
])
def test_scan_fail_on_from_the_configuration(tmp_path, config, args, code):
    path = tmp_path / "sudo.kwo"
    path.write_text("#title: T\n\nRun `sudo systemctl restart web` to finish.\n")
    (tmp_path / ("pyproject.toml" if "[tool.kwo]" in config else "kwo.toml")).write_text(config)
    result = kwo("scan", *args, path)
    assert "medium privilege-escalation.sudo" in result.stdout
    assert result.returncode == code


@pytest.mark.parametrize("name, text, where", [
    ("notes.md", "# Notes\n\nIntro.\n\n## Todo\n", "5:1"),
    ("page.html", "<html>\n<body>\n<h1>T</h1>\n<p>x</p>\n<h2>Todo</h2>\n</body></html>\n", "5:1"),
])
def test_lint_places_findings_of_imported_files_on_their_lines(tmp_path, name, text, where):
    path = tmp_path / name
    path.write_text(text)
    assert f"{path}:{where}: warning[empty-section]" in kwo("lint", path).stdout


def test_configuration_and_suppression_apply(tmp_path, doc):
    (tmp_path / "kwo.toml").write_text('ignore = ["unknown-directive"]\n')
    assert "unknown-directive" not in kwo("lint", doc).stdout
    (tmp_path / "kwo.toml").write_text("ignore = [\n")
    result = kwo("lint", doc)
    assert result.returncode == 2
    assert result.stderr.startswith("kwo: ") and "kwo.toml:" in result.stderr


def test_basic_gives_the_ten_checks_unchanged(doc):
    result = kwo("lint", "--basic", "--json", doc)
    assert json.loads(result.stdout) == {str(doc): json.loads(vantrel.lint(DOC))}


def test_json_is_one_object_keyed_by_path_and_jsonl_one_finding_a_line(tmp_path, doc):
    result = kwo("lint", "--json", doc)
    assert json.loads(result.stdout) == {str(doc): json.loads(vantrel.check(DOC))}
    lines = kwo("lint", "--jsonl", doc).stdout.splitlines()
    assert [json.loads(line)["path"] for line in lines] == [str(doc)] * 2
    assert json.loads(lines[0])["rule"] == "broken-reference"


def test_skill_md_files_are_checked_as_skill_md(tmp_path):
    (tmp_path / "s").mkdir()
    (tmp_path / "s" / "SKILL.md").write_text("---\nname: Bad Name\ndescription: d\n---\n# X\n")
    result = kwo("lint", tmp_path)
    assert f"{tmp_path / 's' / 'SKILL.md'}:2:1: warning[skill-name-format]" in result.stdout


def test_folder_walk_takes_kwo_and_skill_md_skips_hidden_and_obeys_globs(tmp_path):
    for name in ["a.kwo", "sub/SKILL.md", "sub/notes.md", ".hidden/b.kwo", "drafts/c.kwo"]:
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text("#title: T\n\n@note: x\n" if name.endswith(".kwo") else "plain text\n")

    def walked(*args):
        lines = kwo("lint", "--quiet", "--fail-on", "never", *args, tmp_path).stdout.splitlines()
        return sorted({pathlib.Path(line.split(":")[0]).relative_to(tmp_path).as_posix() for line in lines})

    assert walked() == ["a.kwo", "drafts/c.kwo", "sub/SKILL.md"]
    assert walked("--exclude", "drafts/**") == ["a.kwo", "sub/SKILL.md"]
    assert walked("--include", "**/*.md") == ["a.kwo", "drafts/c.kwo", "sub/SKILL.md", "sub/notes.md"]


@needs_corpus
def test_sarif_regions_validate_against_the_schema(tmp_path, doc):
    schema = json.loads((CORPUS / "schemas" / "sarif-schema-2.1.0.json").read_text())
    doc.write_text(DOC + "\nRun `sudo systemctl restart web` to finish.\n")
    first_regions = {"lint": {"startLine": 3, "startColumn": 5, "endLine": 3, "endColumn": 15},
                     "scan": {"startLine": 8, "startColumn": 6, "endLine": 8, "endColumn": 20}}
    for command, first in first_regions.items():
        out = tmp_path / f"{command}.sarif"
        kwo(command, "--sarif", "--fail-on", "never" if command == "lint" else "none", "-o", out, doc)
        log = json.loads(out.read_text())
        jsonschema.Draft4Validator(schema).validate(log)
        regions = [r["locations"][0]["physicalLocation"]["region"] for r in log["runs"][0]["results"]]
        assert regions[0] == first


# ---- fixes around inputs and outputs ------------------------------------------------------

def test_an_output_never_replaces_an_input(tmp_path):
    src = tmp_path / "self.kwo"
    src.write_text(CLEAN)
    result = kwo("compile", "--to", "lml", "-o", src, src)
    assert result.returncode == 2 and "input" in result.stderr
    assert src.read_text() == CLEAN


def test_output_folder_with_one_input(tmp_path):
    src = tmp_path / "one.kwo"
    src.write_text(CLEAN)
    result = kwo("compile", "--to", "html", "-o", f"{tmp_path / 'site'}/", src)
    assert result.returncode == 0, result.stderr
    assert (tmp_path / "site" / "one.html").read_text() == vantrel.compile(CLEAN, "html")


def test_parse_errors_name_line_and_column(tmp_path):
    src = tmp_path / "old.kwo"
    src.write_text("#title: T\n\n@skill: S\n  @end\n")
    result = kwo("compile", src)
    assert result.returncode == 2
    assert result.stderr.startswith(f"kwo: {src}:4:3: error: legacy v1 syntax (@end)")
    assert result.stderr.count("\n") == 1


@pytest.mark.parametrize("args, message", [
    (["compile", "--to", "pdf"], "Unknown format: pdf (valid: html, html-standalone, markdown"),
    (["infer", "--min-confidence", "2"], "--min-confidence"),
    (["infer", "--min-confidence", "nan"], "--min-confidence"),
    (["lint", "--color", "sometimes"], "--color"),
])
def test_bad_option_values_are_refused_in_one_line(tmp_path, args, message):
    src = tmp_path / "a.kwo"
    src.write_text(CLEAN)
    result = kwo(*args, src)
    assert result.returncode == 2 and message in result.stderr and result.stderr.count("\n") == 1


def test_nul_bytes_are_refused(tmp_path):
    src = tmp_path / "bin.kwo"
    src.write_bytes(b"#title: T\n\x00\n")
    result = kwo("lint", src)
    assert result.returncode == 2 and "NUL" in result.stderr


def test_version_matches_the_module():
    assert kwo("--version").stdout == f"kwo {vantrel.__version__}\n"


@pytest.mark.parametrize("shell, marker", [("bash", "complete -o filenames -F _kwo kwo"),
                                           ("zsh", "#compdef kwo"), ("fish", "complete -c kwo")])
def test_completion_scripts_name_every_command(shell, marker):
    result = kwo("completion", shell)
    assert result.returncode == 0 and marker in result.stdout
    for command in ("lint", "compile", "lsp", "migrate-syntax"):
        assert command in result.stdout
    assert kwo("completion", "tcsh").returncode == 2


def test_man_page_is_installed_with_the_package():
    files = importlib.metadata.files("vantrel") or []
    assert any(str(f).endswith("man1/kwo.1") for f in files)
