"""`kwo preview` as a subprocess: pages of the folder given, findings beside the text,
a reload in the browser when the file changes, and nothing served from outside the
folder (`..`, encoded `..`, absolute paths, symbolic links out)."""
import http.client
import os
import subprocess
import sys
import urllib.parse
from pathlib import Path

import pytest

import vantrel

from browser_checks import launch
from test_cli import KWO

ROOT = Path(__file__).resolve().parent.parent


@pytest.fixture
def served(tmp_path):
    folder = tmp_path / "docs"
    (folder / "sub").mkdir(parents=True)
    (folder / "a.kwo").write_text("#title: First\n\n@section[s]: Start\nHello.\n", encoding="utf-8")
    (folder / "sub" / "b.kwo").write_text("See @ref[nowhere].\n", encoding="utf-8")
    (tmp_path / "secret.kwo").write_text("#title: Secret\n", encoding="utf-8")
    (folder / "out.kwo").symlink_to(tmp_path / "secret.kwo")
    env = dict(os.environ, KWO_PYTHON=sys.executable,
               PYTHONPATH=os.pathsep.join([str(Path(vantrel.__file__).parent), str(ROOT / "src")]))
    server = subprocess.Popen([KWO, "preview", str(folder)], stdout=subprocess.PIPE, text=True, env=env)
    address = server.stdout.readline().strip()
    assert address.startswith("http://127.0.0.1:")
    yield folder, address
    server.terminate()
    server.wait(timeout=10)


def get(address, path):
    url = urllib.parse.urlsplit(address)
    connection = http.client.HTTPConnection(url.hostname, url.port, timeout=10)
    connection.request("GET", path)  # sent as written: no client-side normalising of `..`
    response = connection.getresponse()
    return response.status, response.read().decode("utf-8")


def test_index_and_pages_with_findings(served):
    _, address = served
    status, index = get(address, "/")
    assert status == 200 and "a.kwo" in index and "sub/b.kwo" in index and "out.kwo" not in index
    status, page = get(address, "/view/sub/b.kwo")
    assert status == 200 and "BrokenReferences" in page and "nowhere" in page
    assert page.count("<script") == 1 and "script-src 'nonce-" in page


@pytest.mark.parametrize("path", [
    "/view/../secret.kwo", "/view/%2e%2e/secret.kwo", "/view/sub/../../secret.kwo",
    "/view/out.kwo", "/view//etc/passwd", "/view/", "/view/missing.kwo",
    "/events?path=../secret.kwo", "/events?path=out.kwo", "/elsewhere"])
def test_nothing_outside_the_folder(served, path):
    _, address = served
    assert get(address, path)[0] == 404


@pytest.mark.browser
def test_edit_reloads_the_browser_within_a_second(served):
    playwright_api = pytest.importorskip("playwright.sync_api")
    folder, address = served
    with playwright_api.sync_playwright() as p:
        browser = launch(p)
        page = browser.new_page()
        errors = []
        page.on("console", lambda m: errors.append(m.text) if m.type == "error" else None)
        page.goto(address + "view/a.kwo")
        assert page.inner_text("h1") == "First"
        page.wait_for_timeout(300)  # the event stream is open
        (folder / "a.kwo").write_text("#title: Second\n\nChanged.\n", encoding="utf-8")
        playwright_api.expect(page.locator("h1")).to_have_text("Second", timeout=1000)
        assert errors == []
        browser.close()
