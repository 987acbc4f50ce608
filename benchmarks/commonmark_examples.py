"""The Markdown spec examples, imported and written back as "commonmark".

Each example of the CommonMark and GFM spec files in ../shared/corpus/markdown is
rendered by cmarkgfm (table extension only, the dialect the importer reads) once
as written and once after import_markdown and render(ir, "commonmark"). Examples
whose content the IR cannot hold are counted apart, each with its reason.

    .venv/bin/python benchmarks/commonmark_examples.py [--list]
"""
import collections
import pathlib
import re
import sys

import cmarkgfm
from markdown_it import MarkdownIt
from cmarkgfm.cmark import Options

import vantrel

CORPUS = pathlib.Path(__file__).resolve().parent.parent.parent / "shared" / "corpus" / "markdown"
SPEC_FILES = ("commonmark-spec.txt", "gfm-spec.txt")
FENCE = "`" * 32 + " example"


def examples(path):
    """(number, markdown) of every example in a spec file; "→" stands for a tab."""
    lines = path.read_text(encoding="utf-8").split("\n")
    found, i = [], 0
    while i < len(lines):
        if lines[i].startswith(FENCE):
            j = i + 1
            body = []
            while lines[j] != ".":
                body.append(lines[j])
                j += 1
            while not lines[j].startswith("`" * 32):
                j += 1
            found.append((len(found) + 1, "\n".join(body + [""]).replace("→", "\t")))
            i = j
        i += 1
    return found


def to_html(markdown, unsafe=False):
    options = Options.CMARK_OPT_UNSAFE if unsafe else 0
    return cmarkgfm.markdown_to_html_with_extensions(markdown, options=options, extensions=["table"])


# What the IR does not hold, told by the original HTML.
NOT_HELD = [
    ("raw HTML", re.compile(r"<(?!/?(p|em|strong|code|pre|a|img|h[1-6]|ul|ol|li|blockquote|hr|br|table|thead|tbody|tr|th|td)\b)[a-zA-Z/!?]")),
    ("raw HTML", re.compile(r"<!-- raw HTML omitted -->")),
    ("link or image title", re.compile(r' title="')),
    ("heading level (imported headings are flat sections)", re.compile(r"<h[2-6]")),
    ("ordered list start number", re.compile(r'<ol start="')),
    ("table column alignment", re.compile(r' align="')),
]


def has_raw_html(tokens):
    return any(t.type in ("html_block", "html_inline") or has_raw_html(t.children or []) for t in tokens)


def reason_not_held(markdown):
    if has_raw_html(MarkdownIt("commonmark").enable("table").parse(markdown)):
        return "raw HTML"
    html = to_html(markdown, unsafe=True)
    for reason, pattern in NOT_HELD:
        if pattern.search(html):
            return reason
    return None


def round_trip(markdown):
    return vantrel.render(vantrel.import_markdown(markdown), "commonmark")


def measure():
    """{spec file: (held, same, not held by reason, differing numbers)}."""
    results = {}
    for name in SPEC_FILES:
        held = same = 0
        not_held = collections.Counter()
        differing = []
        for number, markdown in examples(CORPUS / name):
            reason = reason_not_held(markdown)
            if reason:
                not_held[reason] += 1
                continue
            held += 1
            if to_html(round_trip(markdown)) == to_html(markdown):
                same += 1
            else:
                differing.append(number)
        results[name] = (held, same, not_held, differing)
    return results


def main():
    results = measure()
    total_held = total_same = 0
    for name, (held, same, not_held, differing) in results.items():
        total_held += held
        total_same += same
        print(f"{name}: {same}/{held} held examples give the same HTML ({100 * same / held:.1f} %)")
        for reason, count in not_held.most_common():
            print(f"    not held: {count:4d}  {reason}")
        if "--list" in sys.argv:
            print(f"    differing: {differing}")
    print(f"all: {total_same}/{total_held} ({100 * total_same / total_held:.1f} %)")


if __name__ == "__main__":
    main()
