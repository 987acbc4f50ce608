"""The hooks of .pre-commit-hooks.yaml, run by the real pre-commit on a temporary git
repository. The hook repository is a copy of the manifest; the configuration only swaps
the installation (`language: system` with the kwo under test) so that no wheel is built."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from test_cli import KWO

ROOT = Path(__file__).resolve().parents[1]
PRE_COMMIT = [sys.executable, "-m", "pre_commit"]
GIT_ENV = {"GIT_AUTHOR_NAME": "t", "GIT_AUTHOR_EMAIL": "t@e.org", "GIT_COMMITTER_NAME": "t",
           "GIT_COMMITTER_EMAIL": "t@e.org", "GIT_CONFIG_GLOBAL": os.devnull, "GIT_CONFIG_NOSYSTEM": "1"}

pytestmark = pytest.mark.skipif(shutil.which("git") is None, reason="pre-commit needs git")


def git(cwd, *args):
    subprocess.run(["git", *args], cwd=cwd, check=True, capture_output=True, env={**os.environ, **GIT_ENV})


def has_command(command):
    return subprocess.run([KWO, command, "--help"], capture_output=True).returncode == 0


@pytest.fixture
def repos(tmp_path):
    hooks = tmp_path / "hooks"
    hooks.mkdir()
    shutil.copy(ROOT / ".pre-commit-hooks.yaml", hooks)
    git(hooks, "init", "-q")
    git(hooks, "add", ".")
    git(hooks, "commit", "-qm", "hooks")
    rev = subprocess.run(["git", "rev-parse", "HEAD"], cwd=hooks, capture_output=True, text=True).stdout.strip()
    project = tmp_path / "project"
    project.mkdir()
    git(project, "init", "-q")
    return hooks, rev, project


def configure(hooks, rev, project, ids):
    lines = [f"repos:\n- repo: {hooks}\n  rev: {rev}\n  hooks:\n"]
    for hook in ids:
        lines.append(f"  - id: {hook}\n    language: system\n    entry: {KWO} {hook.split('-')[1]}\n")
    (project / ".pre-commit-config.yaml").write_text("".join(lines))


def run_pre_commit(project, tmp_path):
    git(project, "add", "-A")
    env = {**os.environ, **GIT_ENV, "PRE_COMMIT_HOME": str(tmp_path / "cache"), "NO_COLOR": "1"}
    return subprocess.run([*PRE_COMMIT, "run", "--all-files"], cwd=project, capture_output=True,
                          text=True, env=env, timeout=300)


GOOD = "#title: Good\n\n@section[intro]: Intro\nSee @ref[intro].\n"
BAD = "#title: Bad\n\nSee @ref[missing] here.\n"


def test_lint_hook_fails_on_a_broken_reference_and_passes_once_fixed(repos, tmp_path):
    hooks, rev, project = repos
    configure(hooks, rev, project, ["kwo-lint"])
    (project / "good.kwo").write_text(GOOD)
    (project / "bad.kwo").write_text(BAD)
    (project / "notes.txt").write_text(BAD)  # not a file the hook takes
    result = run_pre_commit(project, tmp_path)
    assert result.returncode == 1, result.stdout + result.stderr
    assert "bad.kwo:3:5: error[broken-reference]" in result.stdout
    assert "notes.txt" not in result.stdout
    (project / "bad.kwo").write_text(GOOD)
    result = run_pre_commit(project, tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr


def test_lint_hook_reads_skill_md_files(repos, tmp_path):
    hooks, rev, project = repos
    configure(hooks, rev, project, ["kwo-lint"])
    (project / "skills" / "x").mkdir(parents=True)
    (project / "skills" / "x" / "SKILL.md").write_text("---\nname: Not Valid\ndescription: d\n---\n# X\n")
    (project / "kwo.toml").write_text('fail-on = "warning"\n')
    result = run_pre_commit(project, tmp_path)
    assert result.returncode == 1
    assert "SKILL.md:2:1: warning[skill-name-format]" in result.stdout


def test_scan_hook_runs_on_the_same_files(repos, tmp_path):
    hooks, rev, project = repos
    configure(hooks, rev, project, ["kwo-scan"])
    (project / "good.kwo").write_text(GOOD)
    result = run_pre_commit(project, tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr


def test_fmt_hook_rewrites_files(repos, tmp_path):
    if not has_command("fmt"):
        pytest.skip("this kwo has no fmt command")
    hooks, rev, project = repos
    configure(hooks, rev, project, ["kwo-fmt"])
    (project / "a.kwo").write_text(GOOD)
    run_pre_commit(project, tmp_path)
    assert run_pre_commit(project, tmp_path).returncode == 0
