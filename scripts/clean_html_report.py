#!/usr/bin/env python3
"""What chrome stripping keeps of real web pages: per page the blocks and the
characters of text that `import_html` reads from the whole body and that
`clean_html` keeps, the share kept, and the page's import mode; then totals.

Use: PYTHONPATH=$(scripts/dev-build.sh NAME) .venv/bin/python scripts/clean_html_report.py [FILE_OR_DIR...]
(default: the HTML pages of the corpus beside the repository)."""
import json
import pathlib
import sys

import vantrel

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_DIRS = [ROOT.parent / "shared" / "corpus" / "html"]


def count(blocks):
    """Blocks at every depth, and characters of text (inline text and code)."""
    n_blocks, n_chars = 0, 0
    stack = list(blocks)
    while stack:
        node = stack.pop()
        if isinstance(node, list):
            stack.extend(node)
            continue
        if not isinstance(node, dict):
            continue
        if "kind" in node and "span" in node:
            n_blocks += 1
        kind = node.get("type")
        if kind == "Text":
            n_chars += len(node["text"])
        elif kind in ("InlineCode", "CodeBlock"):
            n_chars += len(node["code"])
        stack.extend(v for v in node.values() if isinstance(v, (dict, list)))
    return n_blocks, n_chars


def pages(args):
    if not args:
        args = [next((d for d in DEFAULT_DIRS if d.is_dir()), DEFAULT_DIRS[-1])]
    for arg in map(pathlib.Path, args):
        yield from sorted(arg.glob("*.html")) if arg.is_dir() else [arg]


def main(args):
    rows, totals = [], [0, 0, 0, 0]
    for path in pages(args):
        html = path.read_text(encoding="utf-8", errors="replace")
        full = json.loads(vantrel.import_html(html))
        clean = json.loads(vantrel.clean_html(html))
        numbers = count(full["blocks"]) + count(clean["blocks"])
        totals = [t + n for t, n in zip(totals, numbers)]
        rows.append((path.stem, *numbers, clean["metadata"]["_kwo_import_mode"]))
    if not rows:
        raise SystemExit("no pages found")
    print(f"{'page':24} {'blocks':>7} {'kept':>6} {'chars':>9} {'kept':>9} {'share':>6}  mode")
    for name, fb, fc, cb, cc, mode in rows + [("total", *totals, "")]:
        share = f"{100 * cc / fc:5.1f}%" if fc else "   n/a"
        print(f"{name:24} {fb:7} {cb:6} {fc:9} {cc:9} {share}  {mode}")


if __name__ == "__main__":
    main(sys.argv[1:])
