"""Main-content extraction quality and speed beside peer extractors, in one run.

Inputs: the pages of ../shared/corpus/extraction/ (source.html, with the article
one reference extractor keeps from it in expected.html; a reference, not a human
label). Each extractor's output is reduced to its text and compared with the
expected text as bags of words (lower-cased \\w+ tokens): precision, recall and F1
per page, averaged over the pages. Rows:
  - vantrel extract (main content, JSON IR; its text and code strings);
  - vantrel clean_html (the fixed first-article rule, for comparison);
  - readability-lxml (Document(html).summary()) and trafilatura (extract(), text);
  - html2text of the whole page (no extraction at all), when installed.
The pages are split in two halves by a hash of the page name: "dev" and "held-out"
(the extractor's rules were tuned looking at the dev half only); both halves and
the whole set are reported. pages/s is over the whole set (best of --repeat).
A peer that is not installed shows n/a.

Usage: python benchmarks/bench_extract.py [--repeat 1] [--pages N] [--worst K]
"""
import argparse
import collections
import hashlib
import json
import pathlib
import re
import time
import warnings

import vantrel

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT.parent / "shared" / "corpus" / "extraction"
TOKEN = re.compile(r"\w+")


def html_text(html):
    """Text of an HTML fragment, with a space wherever a tag was."""
    import lxml.html
    if not html or not html.strip():
        return ""
    try:
        root = lxml.html.fromstring(html)
    except Exception:  # lxml refuses some fragments (empty documents)
        return ""
    for bad in root.xpath("//script|//style|//noscript|//template"):
        bad.drop_tree()
    return " ".join(root.itertext())


def ir_text(json_ir):
    """The text and code strings of a JSON IR document."""
    out = []
    stack = [json.loads(json_ir)["blocks"]]
    while stack:
        value = stack.pop()
        if isinstance(value, dict):
            for key, item in value.items():
                if key in ("text", "code") and isinstance(item, str):
                    out.append(item)
                elif isinstance(item, (dict, list)):
                    stack.append(item)
        elif isinstance(value, list):
            stack.extend(reversed(value))
    return " ".join(out)


def tokens(text):
    return collections.Counter(TOKEN.findall(text.lower()))


def scores(expected, got):
    common = sum((expected & got).values())
    p = common / sum(got.values()) if got else (1.0 if not expected else 0.0)
    r = common / sum(expected.values()) if expected else (1.0 if not got else 0.0)
    f = 2 * p * r / (p + r) if p + r else 0.0
    return p, r, f


def is_held_out(name):
    return hashlib.sha1(name.encode()).digest()[0] % 2 == 1


def extractors():
    rows = {
        "vantrel extract": lambda h: ir_text(vantrel.extract(h)),
        "vantrel clean_html": lambda h: ir_text(vantrel.clean_html(h)),
    }
    try:
        from readability import Document
        rows["readability-lxml"] = lambda h: html_text(Document(h).summary())
    except ImportError:
        rows["readability-lxml"] = None
    try:
        import trafilatura
        rows["trafilatura"] = lambda h: trafilatura.extract(h) or ""
    except ImportError:
        rows["trafilatura"] = None
    try:
        import html2text
        rows["html2text (whole page)"] = lambda h: html2text.html2text(h)
    except ImportError:
        rows["html2text (whole page)"] = None
    return rows


def load_pages(limit):
    pages = []
    for folder in sorted(p for p in CORPUS.iterdir() if (p / "source.html").is_file()):
        source = (folder / "source.html").read_text(encoding="utf-8", errors="replace")
        expected = (folder / "expected.html").read_text(encoding="utf-8", errors="replace")
        pages.append((folder.name, source, tokens(html_text(expected))))
    return pages[:limit] if limit else pages


def run_row(fn, pages, repeat):
    """Per-page (p, r, f) and the best wall time over the whole set."""
    results, best = {}, float("inf")
    for _ in range(repeat):
        texts = {}
        start = time.perf_counter()
        for name, source, _ in pages:
            try:
                texts[name] = fn(source)
            except Exception:  # a peer that fails on a page scores 0 there
                texts[name] = ""
        best = min(best, time.perf_counter() - start)
    for name, _, expected in pages:
        results[name] = scores(expected, tokens(texts[name]))
    return results, best


def mean(values):
    values = list(values)
    return sum(values) / len(values) if values else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("--pages", type=int, default=0, help="only the first N pages")
    ap.add_argument("--worst", type=int, default=0, help="list the K dev pages vantrel extract scores worst on")
    args = ap.parse_args()
    warnings.filterwarnings("ignore")
    if not CORPUS.is_dir():
        raise SystemExit(f"no corpus at {CORPUS}")
    pages = load_pages(args.pages)
    halves = {
        "dev": [n for n, _, _ in pages if not is_held_out(n)],
        "held-out": [n for n, _, _ in pages if is_held_out(n)],
        "all": [n for n, _, _ in pages],
    }
    print(f"{len(pages)} pages: {len(halves['dev'])} dev, {len(halves['held-out'])} held-out")
    header = f"{'extractor':24}" + "".join(
        f"{h + ' P':>11}{h + ' R':>11}{h + ' F1':>12}" for h in halves) + f"{'pages/s':>10}"
    print(header)
    per_page = {}
    for row, fn in extractors().items():
        if fn is None:
            print(f"{row:24}{'n/a':>11}")
            continue
        results, seconds = run_row(fn, pages, args.repeat)
        per_page[row] = results
        cells = ""
        for names in halves.values():
            for k in range(3):
                cells += f"{mean(results[n][k] for n in names):{11 if k < 2 else 12}.3f}"
        print(f"{row:24}{cells}{len(pages) / seconds:10.1f}", flush=True)
    if args.worst and "vantrel extract" in per_page:
        mine = per_page["vantrel extract"]
        print(f"\nworst {args.worst} dev pages for vantrel extract (P, R, F1):")
        for name in sorted(halves["dev"], key=lambda n: mine[n][2])[: args.worst]:
            p, r, f = mine[name]
            others = "  ".join(f"{row}: {per_page[row][name][2]:.2f}"
                               for row in per_page if row != "vantrel extract")
            print(f"  {name:40} {p:.2f} {r:.2f} {f:.2f}   {others}")


if __name__ == "__main__":
    main()
