"""Shared helpers of the browser tests: headless Chromium from the system package,
driven by playwright (no browser is ever downloaded), and the offline accessibility
checks that run inside the page."""
import shutil
from pathlib import Path

import pytest

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
ROOT = Path(__file__).resolve().parent.parent
EXAMPLES = sorted((ROOT / "examples").glob("*.kwo"))


def launch(playwright):
    if not Path(CHROMIUM).exists():
        pytest.skip("the chromium package is not installed")
    return playwright.chromium.launch(executable_path=CHROMIUM, headless=True,
                                      args=["--no-sandbox"])


# Contrast of every text run against the first opaque background behind it, with the
# WCAG relative luminance formula; returns the runs under `minimum`.
CONTRAST_JS = """(minimum) => {
  const rgb = s => (s.match(/[\\d.]+/g) || []).map(Number);
  const lum = ([r, g, b]) => {
    const f = c => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
  };
  const background = el => {
    for (; el; el = el.parentElement) {
      const c = rgb(getComputedStyle(el).backgroundColor);
      if (c.length === 3 || (c.length === 4 && c[3] === 1)) return c.slice(0, 3);
    }
    return rgb(getComputedStyle(document.documentElement).backgroundColor).slice(0, 3);
  };
  const low = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (!n.textContent.trim()) continue;
    const el = n.parentElement;
    const style = getComputedStyle(el);
    if (style.display === 'none' || style.visibility === 'hidden') continue;
    if (el.closest('.kwo-skip')) continue;
    const a = lum(rgb(style.color)), b = lum(background(el));
    const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    if (ratio < minimum) low.push([el.tagName, el.className, style.color, ratio.toFixed(2)]);
  }
  return low;
}"""

# Heading levels in document order.
HEADINGS_JS = "() => [...document.querySelectorAll('h1,h2,h3,h4,h5,h6')].map(h => +h.tagName[1])"

# In-page links whose target id is missing.
DANGLING_JS = """() => [...document.querySelectorAll('a[href^="#"]')]
  .map(a => decodeURIComponent(a.getAttribute('href').slice(1)))
  .filter(id => !document.getElementById(id))"""

IMAGES_WITHOUT_ALT_JS = "() => [...document.querySelectorAll('img:not([alt])')].map(i => i.src)"

LANDMARKS_JS = "() => ['header', 'main'].filter(t => document.querySelectorAll(t).length !== 1)"
