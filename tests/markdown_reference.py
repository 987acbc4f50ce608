"""Inputs whose import_markdown JSON is kept as digests in data/markdown_import_digests.json:
the corpus Markdown, every example of the CommonMark and GFM reference texts, and constructs
where the importer's rules meet (nesting past the caps, inline tags, HTML blocks, titles).
The digests were written by the importer that built a document tree first; the JSON
written straight from the parser's tree must give the same bytes.

Rewrite the digests (only when the output is meant to change) with the module to trust:
    PYTHONPATH=DIR python tests/markdown_reference.py tests/data/markdown_import_digests.json
"""
import hashlib
import json
import pathlib
import sys

from shared_corpus import CORPUS, corpus_files

DIGESTS = pathlib.Path(__file__).resolve().parent / "data" / "markdown_import_digests.json"
EXAMPLE_FILES = ("commonmark-spec.txt", "gfm-spec.txt")
FENCE = "`" * 32 + " example"


def fenced_examples(text):
    """The examples of a CommonMark or GFM reference text, "→" standing for a tab."""
    found, body, inside = [], [], False
    for line in text.split("\n"):
        if not inside:
            inside, body = line.startswith(FENCE), []
        elif line == ".":
            found.append("\n".join(body + [""]).replace("\u2192", "\t"))
            inside = False
        else:
            body.append(line)
    return found


def constructs():
    def strong(depth):
        return "**a " * depth + "x" + " a**" * depth

    cases = [
        "", "# Title\n\ntext\n", "#\n\n# Later\n", "<!-- c -->\n\n<!-- d -->\n# After comments\n",
        "<div>x</div>\n\n# After html\n", "para\n\n# Not a title\n", "## Two\n\n# One\n",
        "# ![alt *em* `code`](u) and <br> text\n", "- a\n- b\n\n  c\n", "- a\n  - b\n    c\n- d\n",
        "1. a\n2. b\n\n   c\n\n   d\n3. e\n", "- a <em>b\n- c</em> d\n",
        "| a | b |\n|---|---|\n| c | d |\n| e |\n", "- | a |\n  |---|\n  | b |\n",
        "a <em>b <strong>c</strong> d</em> e\n", "a </b> b <b> c\n", "*a <b>b* c</b> d\n",
        'a <a href="https://x.org/?q=1&r=2">b</a> c\n', 'a <br> b <img src="x.png" alt="y"> c\n',
        "![a *b* ![d](e) `f` [g](h)\nnext](u \"t\")\n", "<div>\n\n**x**\n\n</div>\n",
        "```py\ncode <b>\n```\n\n    indented\n", "caf\u00e9 \u0101 \U0001F600 &#x1F600; &#233; &amp;\n",
    ]
    for depth in (15, 16, 17, 40):
        cases += ["> " * depth + "x\n\n# T\n", "- " * depth + "x\n", "> - " * depth + "x\n  y\n",
                  strong(depth) + "\n", "<b>" * depth + "x" + "</b>" * depth + " y\n",
                  "<em>" * depth + "*a [b](u) <b>c</b>* d\n", "![" + strong(depth) + "](u)\n",
                  "- " + strong(depth) + "\n\n  " + strong(depth) + "\n- b\n"]
    return {f"construct {i}": text for i, text in enumerate(cases)}


def corpus_key(relative):
    """A corpus file's entry: its folder and a digest of its path (the table names no file)."""
    folder = relative.split("/", 1)[0]
    return f"{folder} file {hashlib.sha256(relative.encode()).hexdigest()[:12]}"


def reference_inputs():
    """Name -> Markdown text; corpus entries only when the corpus is present."""
    inputs = constructs()
    for folder, pattern in (("markdown", "*"), ("skill-md", "**/*.md"), ("skill-md-adversarial", "**/*")):
        for path in corpus_files(folder, pattern):
            text = path.read_text(encoding="utf-8", errors="replace")
            inputs[corpus_key(path.relative_to(CORPUS).as_posix())] = text
            if path.name in EXAMPLE_FILES:
                for n, example in enumerate(fenced_examples(text), 1):
                    inputs[f"{path.name} example {n}"] = example
    return inputs


def digest(json_text):
    return hashlib.sha256(json_text.encode("utf-8", "surrogatepass")).hexdigest()[:20]


if __name__ == "__main__":
    import vantrel
    table = {}
    for name, text in reference_inputs().items():
        try:
            table[name] = digest(vantrel.import_markdown(text))
        except (Exception, vantrel.InternalFailure) as error:  # a fault of that module: no digest
            print(f"{name}: {error!r}", file=sys.stderr)
    pathlib.Path(sys.argv[1]).write_text(json.dumps(table, indent=0, sort_keys=True) + "\n", encoding="utf-8")
    print(f"{len(table)} digests")
