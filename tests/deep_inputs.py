"""Hostile inputs for every entry point: 100,000 nesting levels in each input language,
50 MB documents and a million markers. Shared by tests/test_deep_inputs.py, which runs
each on a 512 KiB thread stack, and benchmarks/bench_deep_inputs.py, which times them."""
from dataclasses import dataclass
from typing import Callable

import vantrel

LEVELS = 100_000
FIFTY_MB = 50 * 1024 * 1024
MILLION = 1_000_000
FORMATS = ["html", "markdown", "md", "lml", "lml-compact", "lml-conservative",
           "lml-moderate", "lml-aggressive", "json"]


@dataclass(frozen=True)
class Case:
    name: str
    language: str  # "kwo", "json", "markdown", "html" or "skill_md"
    build: Callable[[], str]
    huge: bool = False  # minutes under the sanitizers: left out of that run
    keeps: str = ""  # text that an importer must carry through to its output


def in_skill(body):
    """KWO body text inside a skill, so that the skill tools have work to do as well."""
    return "#title: Deep\n\n@skill[name=deep]: Deep\n" + body + "\n@/skill\n"


def nested(opening, middle, closing, levels=LEVELS):
    return opening * levels + middle + closing * levels


def kwo_indented_lists(levels):
    # Each level is indented two more spaces, so the text grows with the square of the
    # depth: 3,000 levels are 9 MB.
    return "\n".join("  " * i + "- item" for i in range(levels))


def kwo_containers():
    names = ["skill", "scenario", "artifact_skill"]
    opening = "".join(f"@{names[i % 3]}: level\n" for i in range(LEVELS))
    closing = "".join(f"@/{names[i % 3]}\n" for i in reversed(range(LEVELS)))
    return opening + "text\n" + closing


def kwo_fifty_mb():
    unit = ("@step[id=s, order=1]: Build the **image**\nRun `make` and see [docs](https://e.x).\n"
            "> quoted *note* with ~strike~\n- a list item\n\n")
    return in_skill(unit * (FIFTY_MB // len(unit) + 1))


def json_ir_quotes():
    opening = '{"kind": {"type": "BlockQuote", "content": ['
    closing = ']}, "span": {"start": 0, "end": 0}}'
    return '{"metadata": {}, "blocks": [' + nested(opening, "", closing) + "]}"


def json_ir_million_inlines():
    text = '{"type": "Text", "text": "*["}, {"type": "InlineCode", "code": "`"}, '
    paragraph = '{"kind": {"type": "Paragraph", "content": [' + text * (MILLION // 2)
    return ('{"metadata": {}, "blocks": [' + paragraph + '{"type": "Text", "text": ""}]}, '
            '"span": {"start": 0, "end": 0}}]}')


def json_ir_fifty_mb():
    return vantrel.parse(kwo_fifty_mb()[: FIFTY_MB // 8])  # its JSON IR is past 50 MB


def skill_md_fifty_mb():
    section = "## Steps\n\n1. Run **it** and `check`.\n2. [Read](u) more.\n\nSome text.\n\n"
    return "---\nname: big\n---\n# Big\n\n" + section * (FIFTY_MB // len(section) + 1)


CASES = [
    # KWO: quotes, lists, skill containers, inline markers
    Case("kwo-quotes", "kwo", lambda: in_skill("> " * LEVELS + "x")),
    Case("kwo-lists-3000-indented", "kwo", lambda: in_skill(kwo_indented_lists(3000))),
    Case("kwo-lists-in-quotes", "kwo", lambda: in_skill("> - " * LEVELS + "x")),
    Case("kwo-skill-containers", "kwo", lambda: in_skill(kwo_containers())),
    Case("kwo-sections", "kwo", lambda: in_skill("@section: s\n" * LEVELS + "x")),
    Case("kwo-strong", "kwo", lambda: in_skill(nested("**", "x", "**"))),
    Case("kwo-links", "kwo", lambda: in_skill(nested("[", "x", "](u)"))),
    Case("kwo-mixed-inline", "kwo", lambda: in_skill(nested("*_~[", "x", "](u)~_*"))),
    Case("kwo-million-stars", "kwo", lambda: in_skill("*" * MILLION)),
    Case("kwo-million-brackets", "kwo", lambda: in_skill("[" * MILLION)),
    Case("kwo-million-markers", "kwo", lambda: in_skill("*a_`~[!" * (MILLION // 6))),
    Case("kwo-50mb", "kwo", kwo_fifty_mb, huge=True),
    # JSON: arrays, objects, JSON IR nested as deep
    Case("json-arrays", "json", lambda: nested("[", "", "]")),
    Case("json-objects", "json", lambda: nested('{"blocks": ', "[]", "}")),
    Case("json-ir-quotes", "json", json_ir_quotes),
    Case("json-million-inlines", "json", json_ir_million_inlines),
    Case("json-50mb", "json", json_ir_fifty_mb, huge=True),
    # Markdown: quotes, lists, inline markers
    Case("markdown-quotes", "markdown", lambda: "> " * LEVELS + "inner", keeps="inner"),
    Case("markdown-lists", "markdown", lambda: "- " * LEVELS + "inner", keeps="inner"),
    Case("markdown-ordered-lists", "markdown", lambda: "1. " * LEVELS + "x"),
    Case("markdown-emphasis", "markdown", lambda: nested("*", "x", "*")),
    Case("markdown-links", "markdown", lambda: nested("[", "x", "](u)")),
    Case("markdown-million-stars", "markdown", lambda: "*a " * MILLION),
    Case("markdown-50mb", "markdown", lambda: skill_md_fifty_mb(), huge=True),
    # HTML: elements
    # (tree construction scans the open elements, so each of these takes half a minute)
    Case("html-divs", "html", lambda: "<div>" * LEVELS + "<p>inner</p>", keeps="inner"),
    Case("html-blockquotes", "html", lambda: "<blockquote>" * LEVELS + "<p>x</p>", huge=True),
    Case("html-lists", "html", lambda: "<ul><li>" * LEVELS + "x", huge=True),
    Case("html-spans", "html", lambda: "<p>" + "<span>" * LEVELS + "x", huge=True),
    Case("html-million-tags", "html", lambda: "<p>" + "<br>a" * MILLION),
    Case("html-50mb", "html", lambda: "<html><body>" + "<div><p>Text <b>bold</b> "
         "<a href='u'>link</a></p><ul><li>item</li></ul></div>" * (FIFTY_MB // 80),
         huge=True),
    # SKILL.md
    Case("skill-md-million-headings", "skill_md", lambda: "## Steps\n" * MILLION),
    Case("skill-md-50mb", "skill_md", skill_md_fifty_mb, huge=True),
]


def entry_points(language, keys):
    """(label, call) for every function that takes text of the language."""
    v = vantrel
    if language == "kwo":
        private_key, public_key = keys
        calls = [("parse", v.parse), ("migrate_syntax", v.migrate_syntax),
                 ("lint", v.lint), ("scan", v.scan), ("infer", v.infer),
                 ("hash_skill", v.hash_skill), ("export_skill_md", v.export_skill_md),
                 ("sign_skill", lambda s: v.sign_skill(s, private_key)),
                 ("verify_skill", lambda s: v.verify_skill(s, "A" * 86 + "==", public_key)),
                 ("hash_skill_full", v.hash_skill_full),
                 ("sign_skill_full", lambda s: v.sign_skill_full(s, private_key)),
                 ("verify_skill_full",
                  lambda s: v.verify_skill_full(s, "A" * 86 + "==", public_key)),
                 ("render(parse)", lambda s: render_or_reject(v.parse(s), "html"))]
        calls += [(f"compile {f}", lambda s, f=f: v.compile(s, f)) for f in FORMATS]
        return calls
    if language == "json":
        return [(f"render {f}", lambda s, f=f: render_or_reject(s, f)) for f in FORMATS]
    if language == "markdown":
        return [("import_markdown", v.import_markdown)]
    if language == "html":
        # clean_html is import_html with chrome stripping; one call covers both, since
        # tree construction of 100,000 open elements alone takes half a minute.
        return [("import_html", v.import_html), ("clean_html", v.clean_html)]
    return [("import_skill_md", v.import_skill_md)]


def render_or_reject(json_ir, fmt):
    """Rendered text, or the reader's message for JSON IR nested past its limit."""
    try:
        return vantrel.render(json_ir, fmt)
    except ValueError as error:
        assert str(error).startswith("Invalid JSON IR: ")
        return str(error)
