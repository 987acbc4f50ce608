"""The themed page of every example in headless Chromium: it loads without console
errors, runs no script (the page's policy blocks even one planted in it), every in-page
link reaches its anchor, and the offline accessibility checks pass in light and dark."""
import json

import pytest

import vantrel

from browser_checks import (CONTRAST_JS, DANGLING_JS, EXAMPLES, HEADINGS_JS,
                            IMAGES_WITHOUT_ALT_JS, LANDMARKS_JS, launch)

playwright_api = pytest.importorskip("playwright.sync_api")
pytestmark = pytest.mark.browser

MISSING_MEDIA = "Failed to load resource: net::ERR_FILE_NOT_FOUND"
PLANTED = ("<script>document.title = 'script ran'</script>"
           "<img src=x onerror=\"document.title = 'handler ran'\" alt=\"\">")


@pytest.fixture(scope="module")
def browser():
    with playwright_api.sync_playwright() as p:
        b = launch(p)
        yield b
        b.close()


def open_page(browser, tmp_path, html, scheme="light"):
    page = browser.new_page(color_scheme=scheme)
    errors = []
    # The media files the examples name are not shipped beside them: their failed loads
    # are no fault of the page.
    page.on("console", lambda m: errors.append(m.text)
            if m.type == "error" and not m.text.startswith(MISSING_MEDIA) else None)
    page.on("pageerror", lambda e: errors.append(str(e)))
    path = tmp_path / "page.html"
    path.write_text(html, encoding="utf-8")
    page.goto(path.as_uri())
    return page, errors


def document_ids(source):
    """Every id the document gives a block."""
    ids, stack = set(), [json.loads(vantrel.parse(source))]
    while stack:
        node = stack.pop()
        if isinstance(node, dict):
            if isinstance(node.get("attrs"), dict) and node["attrs"].get("id"):
                ids.add(node["attrs"]["id"])
            stack.extend(node.values())
        elif isinstance(node, list):
            stack.extend(node)
    return ids


@pytest.fixture(params=EXAMPLES, ids=lambda p: p.stem)
def example(request):
    return request.param.read_text(encoding="utf-8")


@pytest.fixture
def standalone(example):
    return vantrel.compile(example, "html-standalone")


def test_loads_without_console_errors_and_links_resolve(browser, tmp_path, example, standalone):
    page, errors = open_page(browser, tmp_path, standalone)
    assert errors == []
    # A reference to an id the document never gives (lint reports it) has nowhere to go;
    # every other in-page link reaches its anchor.
    assert not set(page.evaluate(DANGLING_JS)) & document_ids(example)
    assert page.evaluate(IMAGES_WITHOUT_ALT_JS) == []
    assert page.evaluate(LANDMARKS_JS) == []
    levels = page.evaluate(HEADINGS_JS)
    assert levels[0] == 1 and levels.count(1) == 1
    assert all(b <= a + 1 for a, b in zip(levels, levels[1:])), levels
    page.close()


def test_ref_link_jumps_to_its_anchor(browser, tmp_path):
    src = "#title: T\n\n@section[a]: A\nSee @ref[far].\n\n" + "@section: Filler\nx\n\n" * 30 + \
          "@section[far]: Far\nHere.\n\n" + "@section: After\ny\n\n" * 30
    page, _ = open_page(browser, tmp_path, vantrel.compile(src, "html-standalone"))
    page.click("a.kwo-ref")
    assert page.evaluate("location.hash") == "#far"
    assert page.evaluate("document.getElementById('far').getBoundingClientRect().top") < 100
    page.close()


def test_policy_blocks_planted_scripts(browser, tmp_path, standalone):
    planted = standalone.replace("</main>", PLANTED + "</main>")
    page, errors = open_page(browser, tmp_path, planted)
    title = page.title()
    assert "ran" not in title
    assert any("Content Security Policy" in e for e in errors)
    page.close()


@pytest.mark.parametrize("scheme", ["light", "dark"])
def test_text_contrast_meets_aa(browser, tmp_path, standalone, scheme):
    page, _ = open_page(browser, tmp_path, standalone, scheme)
    assert page.evaluate(CONTRAST_JS, 4.5) == []
    page.close()


def test_contrast_check_finds_faint_text(browser, tmp_path):
    faint = vantrel.compile("#title: T\n\nplain\n", "html-standalone").replace(
        "<p>plain</p>", "<p><span style=\"color:#bbbbbb\">faint</span></p>")
    page, _ = open_page(browser, tmp_path, faint.replace('http-equiv="Content-Security-Policy"', 'name="x"'))
    assert [row[2] for row in page.evaluate(CONTRAST_JS, 4.5)] == ["rgb(187, 187, 187)"]
    page.close()
