"""Inputs that cost quadratic time in a naive reader: the reference CommonMark
implementation's pathological list at its own sizes, wide and long GFM tables, the same
list written in KWO inline syntax, and HTML nested far past the tree depth bound.

Each case builds its input at a scale: 1 is the size named in the case, 2 about twice as
many bytes. Shared by tests/test_hostile_inputs.py, which runs every case once (at its
test scale) on a 512 KiB thread, and benchmarks/bench_hostile_inputs.py, which times
scales 1 and 2."""
import math
from dataclasses import dataclass
from typing import Callable

import vantrel


@dataclass(frozen=True)
class Case:
    name: str
    function: str  # the vantrel function that reads the input
    build: Callable[[float], str]
    huge: bool = False  # tens of MB: left out of the sanitizer run
    # The scale the tests run it at: below 1 where the output alone would take
    # gigabytes (the benchmark runs every case at its full size).
    test_scale: float = 1.0
    format: str = ""  # the input format, for functions that take one (check)


def repeat(unit, times, tail=""):
    return lambda scale: unit * round(times * scale) + tail


def nested(opening, middle, closing, times):
    return lambda scale: opening * round(times * scale) + middle + closing * round(times * scale)


def backtick_runs(longest):
    # "e" and k backticks for k = 1 .. longest: the size grows with the square of the
    # longest run, so twice the bytes is sqrt(2) times the longest run.
    return lambda scale: "".join("e" + "`" * k for k in range(1, round(longest * math.sqrt(scale))))


def reference_definitions(count):
    return lambda scale: "".join(f"[{i}]: /url{i}\n" for i in range(round(count * scale)))


def markdown_lists(levels):
    # Each level is indented two more columns, so the size grows with the square of
    # the depth.
    return lambda scale: "".join("  " * i + "* a\n" for i in range(round(levels * math.sqrt(scale))))


def kwo_lists(levels):
    return lambda scale: "\n".join("  " * i + "- a" for i in range(round(levels * math.sqrt(scale))))


def wide_table(columns, rows):
    def build(scale):
        n = round(columns * scale)
        return ("|" + "a|" * n + "\n|" + "-|" * n + "\n" + ("|" + "b|" * n + "\n") * rows)
    return build


def long_table(rows):
    return lambda scale: "| a | b | c |\n|---|---|---|\n" + "| x | y | z |\n" * round(rows * scale)


def kwo_links(count):
    return lambda scale: "[x](u) " * round(count * scale)


MARKDOWN = [
    Case("md nested strong emphasis", "import_markdown", nested("*a **a ", "b", " a** a*", 65_000)),
    Case("md emphasis closers", "import_markdown", repeat("a_ ", 65_000)),
    Case("md emphasis openers", "import_markdown", repeat("_a ", 65_000)),
    Case("md mismatched openers and closers", "import_markdown", repeat("*a_ ", 50_000)),
    Case("md openers and closers multiple of 3", "import_markdown", repeat("c* ", 50_000)),
    Case("md link closers", "import_markdown", repeat("a]", 65_000)),
    Case("md link openers", "import_markdown", repeat("[a", 65_000)),
    Case("md link openers and emph closers", "import_markdown", repeat("[ a_", 50_000)),
    Case("md nested brackets", "import_markdown", nested("[", "a", "]", 50_000)),
    Case("md nested block quotes", "import_markdown", repeat("> ", 50_000, "a\n")),
    Case("md nested lists", "import_markdown", markdown_lists(1_000)),
    Case("md backtick runs", "import_markdown", backtick_runs(10_000), huge=True),
    Case("md unclosed links <", "import_markdown", repeat("[a](<b", 50_000)),
    Case("md unclosed links", "import_markdown", repeat("[a](b", 50_000)),
    Case("md link reference definitions", "import_markdown", reference_definitions(800_000),
         huge=True),
    Case("md table 10,000 columns", "import_markdown", wide_table(10_000, 10)),
    Case("md table 100,000 rows", "import_markdown", long_table(100_000)),
]

KWO = [
    Case("kwo nested strong emphasis", "parse", nested("*a **a ", "b", " a** a*", 65_000)),
    Case("kwo emphasis closers", "parse", repeat("a* ", 65_000)),
    Case("kwo emphasis openers", "parse", repeat("*a ", 65_000)),
    Case("kwo strong openers", "parse", repeat("**a ", 65_000)),
    Case("kwo mismatched openers and closers", "parse", repeat("*a~ ", 50_000)),
    Case("kwo footnote openers", "parse", repeat("~a ", 65_000)),
    Case("kwo link closers", "parse", repeat("a]", 65_000)),
    Case("kwo link openers", "parse", repeat("[a", 65_000)),
    Case("kwo nested brackets", "parse", nested("[", "a", "]", 50_000)),
    Case("kwo nested links", "parse", nested("[", "a", "](u)", 50_000)),
    Case("kwo nested block quotes", "parse", repeat("> ", 50_000, "a\n")),
    Case("kwo nested lists", "parse", kwo_lists(1_000)),
    # 25 million code spans: 2 GB of JSON IR at the full size.
    Case("kwo backtick runs", "parse", backtick_runs(10_000), huge=True, test_scale=0.1),
    Case("kwo unclosed links", "parse", repeat("[a](b", 50_000)),
    Case("kwo unclosed images", "parse", repeat("![a](b", 50_000)),
    Case("kwo unclosed references", "parse", repeat("@ref[a", 50_000)),
    Case("kwo 800,000 links", "parse", kwo_links(800_000), huge=True),
]

HTML_PAGES = [
    ("html nested ul/li 30,000", repeat("<ul><li>", 30_000)),
    ("html nested ul/li 100,000", repeat("<ul><li>", 100_000)),
    ("html nested div 100,000", nested("<div>", "x", "</div>", 100_000)),
    ("html nested b/i 50,000", repeat("<b><i>", 50_000)),
    ("html nested tables 2,000", repeat("<table><tr><td>", 2_000)),
    ("html unclosed p 100,000", repeat("<p>", 100_000)),
    ("html nested span 100,000", nested("<span>", "x", "</span>", 100_000)),
]
HTML = [Case(f"{name} ({function})", function, build)
        for name, build in HTML_PAGES for function in ("import_html", "clean_html")]

# Imported documents placed block by block in their text: every block on one line,
# or words the importer folds so that no lookup finds them.
CHECK = [
    Case("html 80,000 headings on one line", "check", repeat("<h2>zz &amp; y</h2>", 80_000), format="html"),
    Case("md 50,000 headings with folded spaces", "check", repeat("## a   b\n\nc   d\n\n", 50_000),
         format="markdown"),
]

CASES = MARKDOWN + KWO + HTML + CHECK


def call(case, text):
    function = getattr(vantrel, case.function)
    return function(text, case.format) if case.format else function(text)
