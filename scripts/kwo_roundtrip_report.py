#!/usr/bin/env python3
"""How close imported documents come back through KWO source: every file of the
corpus imported (Markdown, SKILL.md as a document holding the skill block, HTML in
both modes), written with render(ir, "kwo") and parsed again. Per import kind:
documents that come back equal apart from spans; equal once neighbouring text nodes
are joined and line breaks read as spaces (the split of text into nodes and the
break nodes have no KWO spelling); all text kept (every character that is not white
space, figure addresses aside, which are attributes); formatting at a fixed point;
and the writer's speed on those documents.

Use: PYTHONPATH=$(scripts/dev-build.sh NAME) .venv/bin/python scripts/kwo_roundtrip_report.py"""
import collections
import json
import pathlib
import time

import vantrel

CORPUS = pathlib.Path(__file__).resolve().parents[2] / "shared" / "corpus"


def without_spans(node):
    if isinstance(node, dict):
        return {k: without_spans(v) for k, v in node.items() if k != "span"}
    if isinstance(node, list):
        return [without_spans(v) for v in node]
    return node


def joined_text(node):
    """The tree with neighbouring text nodes joined and breaks as spaces."""
    if isinstance(node, list):
        out = []
        for item in map(joined_text, node):
            if isinstance(item, dict) and item.get("type") in ("SoftBreak", "HardBreak"):
                item = {"type": "Text", "text": " "}
            if out and isinstance(item, dict) and item.get("type") == "Text" and out[-1].get("type") == "Text":
                out[-1] = {"type": "Text", "text": out[-1]["text"] + item["text"]}
            else:
                out.append(item)
        return out
    if isinstance(node, dict):
        return {k: joined_text(v) for k, v in node.items()}
    return node


def visible(ir):
    out = []

    def walk(node):
        if isinstance(node, dict):
            # A figure's address is an attribute in KWO, where "," and "]" have no spelling.
            keys = ("text", "code", "url", "alt", "target") if "meta" in node else (
                "text", "code", "url", "alt", "src", "target")
            for key in keys:
                if isinstance(node.get(key), str):
                    out.append(node[key])
            for key, value in node.items():
                if key not in ("attrs", "metadata", "meta"):
                    walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(ir)
    return collections.Counter(c for c in "".join(out) if not c.isspace() and c != "|")


def cases():
    for path in sorted((CORPUS / "markdown").glob("*")):
        yield "markdown", vantrel.import_markdown(path.read_text(encoding="utf-8"))
    for folder in ("skill-md", "skill-md-adversarial"):
        for path in sorted((CORPUS / folder).glob("*.md")):
            block = json.loads(vantrel.import_skill_md(path.read_text(encoding="utf-8")))
            yield "skill-md", json.dumps({"metadata": {}, "blocks": [block]})
    for path in sorted(CORPUS.glob("**/*.html")):
        text = path.read_text(encoding="utf-8", errors="replace")
        yield "html", vantrel.import_html(text, False)
        yield "html-main", vantrel.import_html(text, True)


def main():
    rows = collections.defaultdict(collections.Counter)
    written_bytes = 0
    seconds = 0.0
    for kind, ir in cases():
        doc = vantrel.render(ir, "json")  # as the reader takes it
        start = time.perf_counter()
        written = vantrel.render(doc, "kwo")
        seconds += time.perf_counter() - start
        written_bytes += len(written.encode())
        back = json.loads(vantrel.parse(written))
        before = without_spans(json.loads(doc))
        after = without_spans(back)
        row = rows[kind]
        row["documents"] += 1
        row["equal"] += before == after
        row["equal with text joined"] += joined_text(before) == joined_text(after)
        row["text kept"] += not (visible(before) - visible(after))
        formatted = vantrel.compile(written, "kwo")
        row["fixed point"] += vantrel.compile(formatted, "kwo") == formatted
    columns = ["documents", "equal", "equal with text joined", "text kept", "fixed point"]
    print(f"{'import':<12}" + "".join(f"{c:>24}" for c in columns))
    for kind, row in rows.items():
        print(f"{kind:<12}" + "".join(f"{row[c]:>24}" for c in columns))
    print(f"writer: {written_bytes / 1e6:.1f} MB of KWO in {seconds:.2f} s "
          f"({written_bytes / 1e6 / seconds:.0f} MB/s)")


if __name__ == "__main__":
    main()
