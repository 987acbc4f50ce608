"""Screenshots of the themed page for the README, light and dark, from an example.
Uses the system Chromium (never downloads one).

    .venv/bin/python scripts/screenshots.py [EXAMPLE]   # writes docs/screenshots/*.png
"""
import shutil
import sys
import tempfile
from pathlib import Path

from playwright.sync_api import sync_playwright

import vantrel

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "docs" / "screenshots"


def main(argv):
    example = Path(argv[0]) if argv else ROOT / "examples" / "deploy-service.kwo"
    page_html = vantrel.compile(example.read_text(encoding="utf-8"), "html-standalone")
    OUT.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp, sync_playwright() as p:
        path = Path(tmp) / "page.html"
        path.write_text(page_html, encoding="utf-8")
        browser = p.chromium.launch(executable_path=shutil.which("chromium") or "/usr/bin/chromium",
                                    args=["--no-sandbox"])
        for scheme in ("light", "dark"):
            page = browser.new_page(color_scheme=scheme, viewport={"width": 800, "height": 900})
            page.goto(path.as_uri())
            target = OUT / f"{example.stem}-{scheme}.png"
            page.screenshot(path=str(target))
            print(f"{target.relative_to(ROOT)}: {target.stat().st_size} bytes")
            page.close()
        browser.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
