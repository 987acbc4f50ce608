"""The themed, self-contained page (format "html-standalone", `kwo compile --standalone`):
its policy and style, the title heading, labels, contents and anchors; the plain page
stays as it was."""
import base64
import hashlib
import re
import subprocess

import pytest

import vantrel

from test_cli import KWO

SKILL = """#title: Deploy <it>
#summary: Ship it & check

@skill[name=d]: Deploy
Use when approved.
@step[id=build]: Build
Run make.
@step: Push
Push it.
@red_flag: Stop
Stop on errors.
@/skill
"""


def themed(src):
    return vantrel.compile(src, "html-standalone")


def test_policy_forbids_scripts_and_allows_only_the_embedded_style():
    page = themed(SKILL)
    policy = re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"', page).group(1)
    assert "default-src 'none'" in policy and "script-src 'none'" in policy
    css = re.search(r"<style>(.*?)</style>", page, re.S).group(1)
    digest = base64.b64encode(hashlib.sha256(css.encode()).digest()).decode()
    assert f"style-src 'sha256-{digest}'" in policy
    assert "prefers-color-scheme:dark" in css and "@media print" in css
    assert "<script" not in page


def test_title_summary_landmarks_and_labels():
    page = themed(SKILL)
    assert "<title>Deploy &lt;it&gt;</title>" in page
    assert "<header>\n<h1>Deploy &lt;it&gt;</h1>" in page
    assert '<p class="kwo-summary">Ship it &amp; check</p>' in page
    assert '<main id="kwo-main">' in page
    # The skill heads its children: h2 at the top, its steps h3; every block labelled.
    assert '<div class="kwo-skill"><p class="kwo-label">Skill</p><h2>Deploy</h2>' in page
    assert '<div class="kwo-step" id="build"><p class="kwo-label">Step</p><h3>Build</h3>' in page
    assert '<p class="kwo-label">Red flag</p><h3>Stop</h3>' in page


@pytest.mark.parametrize("kind, label", [
    ("note", "Note"), ("warning", "Warning"), ("info", "Info"), ("tip", "Tip")])
def test_callouts_are_notes_with_their_label(kind, label):
    page = themed(f"@callout[type={kind}]\nMind this.\n")
    assert (f'<aside class="kwo-callout kwo-{kind}" role="note"><p class="kwo-label">{label}</p>'
            "<p>Mind this.</p></aside>") in page


def test_semantic_blocks_are_labelled():
    assert '<div class="kwo-claim" id="c"><p class="kwo-label">Claim</p><strong>Safe</strong>' in \
        themed("@claim[c]: Safe\nwhen tested.\n")


@pytest.mark.parametrize("sections, listed", [(2, False), (3, True)])
def test_contents_only_for_longer_documents(sections, listed):
    src = "".join(f"@section: Part {i}\ntext\n\n" for i in range(sections))
    page = themed(src)
    assert ('<nav class="kwo-toc"' in page) == listed
    if listed:
        assert '<li class="toc-2"><a href="#kwo-section-1">Part 0</a></li>' in page
        assert '<section id="kwo-section-1"><h2>Part 0</h2>' in page


def test_section_ids_are_kept_and_refs_point_at_them():
    page = themed("@section[intro]: Intro\nSee @ref[intro].\n")
    assert '<section id="intro"><h2>Intro</h2>' in page
    assert '<a class="kwo-ref" href="#intro">intro</a>' in page


def test_plain_page_has_no_theme():
    page = vantrel.compile(SKILL, "html")
    assert "<style" not in page and "kwo-label" not in page and "<h3>Deploy</h3>" in page


def test_cli_standalone_flag(tmp_path):
    source = tmp_path / "s.kwo"
    source.write_text(SKILL, encoding="utf-8")
    run = subprocess.run([KWO, "compile", "--to", "html", "--standalone", str(source)],
                         capture_output=True, text=True)
    assert run.returncode == 0 and run.stdout == themed(SKILL)
    bad = subprocess.run([KWO, "compile", "--to", "md", "--standalone", str(source)],
                         capture_output=True, text=True)
    assert bad.returncode != 0 and "--standalone needs --to html" in bad.stderr
