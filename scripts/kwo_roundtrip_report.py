#!/usr/bin/env python3
"""How close imported documents come back through KWO source, and which limit of the
syntax accounts for every difference. Every file of the corpus is imported (Markdown,
SKILL.md as a document holding the skill block, HTML in both modes), written with
render(ir, "kwo") and parsed again.

Per import kind the report prints: documents equal apart from spans; then, one column
per documented limit (the README's list under "The KWO writer"), the documents equal
once that limit and every one before it are normalised away on both sides; all text
kept (every character that is not white space); formatting at a fixed point; and the
writer's speed. The last limit column should read N/N: a document that differs there
has a difference no documented limit explains, and is listed with its first differing
path (also with --diffs for every column).

Use: PYTHONPATH=$(scripts/dev-build.sh NAME) .venv/bin/python scripts/kwo_roundtrip_report.py [--diffs]"""
import collections
import copy
import json
import pathlib
import re
import sys
import time

import vantrel

CORPUS = pathlib.Path(__file__).resolve().parents[2] / "shared" / "corpus"

INLINE_TYPES = {"Text", "Emphasis", "Strong", "Footnote", "Link", "InlineCode", "Image", "Reference",
                "SoftBreak", "HardBreak"}
SKILL_CONTAINERS = {"Skill", "Scenario", "ArtifactSkill"}
SPACE = re.compile(r"\s+")


def without_spans(node):
    if isinstance(node, dict):
        return {k: without_spans(v) for k, v in node.items() if k != "span"}
    if isinstance(node, list):
        return [without_spans(v) for v in node]
    return node


def is_inline_list(value):
    return isinstance(value, list) and all(isinstance(v, dict) and v.get("type") in INLINE_TYPES for v in value)


def map_nodes(node, fn):
    """`fn` applied bottom-up to every dict and list of the tree."""
    if isinstance(node, dict):
        return fn({k: map_nodes(v, fn) for k, v in node.items()})
    if isinstance(node, list):
        return fn([map_nodes(v, fn) for v in node])
    return node


def visible_text(node):
    """Every character of text, code, addresses and targets that is not white space, in
    document order (attributes, metadata and a figure's address, which is an attribute
    in KWO, left out; "|" splits a table cell, so bars are left out too)."""
    out = []

    def walk(n):
        if isinstance(n, dict):
            keys = ("text", "code", "url", "alt", "target") if "meta" in n else (
                "text", "code", "url", "alt", "src", "target")
            for key in keys:
                if isinstance(n.get(key), str):
                    out.append(n[key])
            for key, value in n.items():
                if key not in ("attrs", "metadata", "meta"):
                    walk(value)
        elif isinstance(n, list):
            for v in n:
                walk(v)

    walk(node)
    return "".join(c for c in "".join(out) if not c.isspace() and c != "|")


# ---- one normalisation per documented limit --------------------------------------------

def breaks_and_split_text(tree):
    """Soft and hard breaks have no spelling (a space or a line feed); text is split into
    nodes only at marks."""
    def fn(node):
        if not is_inline_list(node) or not node:
            return node
        out = []
        for item in node:
            if item["type"] in ("SoftBreak", "HardBreak"):
                item = {"type": "Text", "text": "\n"}
            if out and item["type"] == "Text" and out[-1]["type"] == "Text":
                out[-1] = {"type": "Text", "text": out[-1]["text"] + item["text"]}
            else:
                out.append(item)
        return out
    return map_nodes(tree, fn)


def trimmed_white_space(tree):
    """White space the syntax trims or folds: runs of white space read as one space, and
    text is trimmed at the ends of titles, captions, cells, items, bodies and metadata
    values; a title, caption or paragraph that is present but empty reads as absent;
    code lines inside list items lose their indentation and empty lines. A paragraph with
    no text (emphasis without content has no spelling) is left out."""
    def text_of(node):
        if isinstance(node, dict) and node.get("type") == "Text":
            return {"type": "Text", "text": SPACE.sub(" ", node["text"])}
        return node

    def trim(inlines):
        # Emphasis without content writes nothing; the text around it joins.
        kept = []
        for n in inlines:
            if n["type"] == "Emphasis" and not n["content"]:
                continue
            if kept and n["type"] == "Text" and kept[-1]["type"] == "Text":
                kept[-1] = {"type": "Text", "text": kept[-1]["text"] + n["text"]}
            else:
                kept.append(n)
        inlines = [text_of(n) for n in kept]
        if inlines and inlines[0]["type"] == "Text":
            inlines[0] = {"type": "Text", "text": inlines[0]["text"].lstrip()}
        if inlines and inlines[-1]["type"] == "Text":
            inlines[-1] = {"type": "Text", "text": inlines[-1]["text"].rstrip()}
        return [n for n in inlines if not (n["type"] == "Text" and not n["text"])]

    def fn(node):
        if isinstance(node, list) and is_inline_list(node):
            return [text_of(n) for n in node]
        if not isinstance(node, dict):
            return node
        node = dict(node)
        if node.get("type") in INLINE_TYPES:
            return node
        for key, value in list(node.items()):
            if is_inline_list(value) and key in ("content", "title", "caption", "text"):
                node[key] = trim(value) or (None if key in ("title", "caption") else [])
            elif key in ("headers",) or (key == "rows" and isinstance(value, list)):
                cells = lambda row: [trim(c) for c in row]
                node[key] = cells(value) if key == "headers" else [cells(r) for r in value]
        if node.get("type") == "CodeBlock":
            node["code"] = "\n".join(line.strip() for line in node["code"].split("\n") if line.strip())
        if "blocks" in node or "children" in node or "items" in node:
            for key in ("blocks", "children"):
                if isinstance(node.get(key), list):
                    node[key] = [b for b in node[key]
                                 if not (b["kind"]["type"] == "Paragraph" and not b["kind"]["content"])]
        if isinstance(node.get("metadata"), dict):
            node["metadata"] = {k.strip(): SPACE.sub(" ", v).strip() for k, v in node["metadata"].items()}
        return node
    return map_nodes(tree, fn)


def attribute_text(tree):
    """Attribute lists have no spelling for "," and "]", a key "id" among the pairs, or a
    key holding "="; a callout's type and a code block's language are attributes too;
    metadata keys that are not words become paragraph text."""
    def value(v):
        return SPACE.sub(" ", v.replace(",", "").replace("]", "")).strip()

    def fn(node):
        if not isinstance(node, dict):
            return node
        node = dict(node)
        if isinstance(node.get("attrs"), dict):
            pairs = {value(k.split("=")[0]): value(v) for k, v in node["attrs"]["pairs"].items()
                     if k not in ("id", "type", "lang")}
            ident = node["attrs"]["id"]
            node["attrs"] = {"id": value(ident) if ident is not None else None, "pairs": pairs}
        if isinstance(node.get("meta"), dict):
            node["meta"] = {k: value(v) if isinstance(v, str) else v for k, v in node["meta"].items()}
        if isinstance(node.get("src"), str) and "meta" in node:
            node["src"] = value(node["src"])
        return node
    return map_nodes(tree, fn)


def is_block_list(node):
    """A non-empty list of blocks (each a dict with its "kind")."""
    return isinstance(node, list) and bool(node) and all(isinstance(b, dict) and "kind" in b for b in node)


def flattened_sections(tree):
    """A section body cannot hold directives, skill blocks, empty lines or code with
    such lines: the section's blocks then follow it."""
    def fn(node):
        if not is_block_list(node):
            return node
        out = []
        for b in node:
            kind = b["kind"]
            if kind["type"] == "Section":
                out.append({"kind": {**kind, "children": []}})
                out.extend(kind["children"])
            else:
                out.append(b)
        return out
    return map_nodes(tree, fn)


def flattened_lists(tree):
    """List item blocks cannot be separated by empty lines or indented, and a numbered
    item holds no blocks (they follow it): lists are compared as a flat sequence of
    items and blocks, deeper levels in line, the paragraphs under a bulleted item joined,
    and an item without text taking a first paragraph under it as its text."""
    def fn(node):
        if not is_block_list(node):
            return node
        out = []
        for b in node:
            kind = b["kind"]
            if kind["type"] != "List":
                out.append(b)
                continue
            for item in kind["items"]:
                children = []  # already flat
                for child in item["children"]:
                    prev = children[-1]["kind"] if children else None
                    if not kind["ordered"] and prev and prev["type"] == child["kind"]["type"] == "Paragraph":
                        children[-1] = {"kind": {"type": "Paragraph",
                                                 "content": joined(prev["content"], child["kind"]["content"])}}
                    else:
                        children.append(child)
                content = item["content"]
                if not content and children and children[0]["kind"]["type"] == "Paragraph":
                    content = children.pop(0)["kind"]["content"]
                out.append({"kind": {"type": "Item", "ordered": kind["ordered"], "content": content}})
                out.extend(children)
        # A deeper item without text reads back empty, its paragraph after it.
        merged = []
        for b in out:
            prev = merged[-1]["kind"] if merged else None
            if prev and prev["type"] == "Item" and not prev["content"] and b["kind"]["type"] == "Paragraph":
                merged[-1] = {"kind": {**prev, "content": b["kind"]["content"]}}
            else:
                merged.append(b)
        return merged
    return map_nodes(tree, fn)


def joined(a, b):
    if a and b and a[-1]["type"] == "Text" and b[0]["type"] == "Text":
        return a[:-1] + [{"type": "Text", "text": a[-1]["text"] + " " + b[0]["text"]}] + b[1:]
    return a + ([{"type": "Text", "text": " "}] if a and b else []) + b


def skill_text(tree):
    """Skill leaves hold no blocks and skill blocks hold no other blocks: their text and
    any other block they hold become text lines; blocks after a skill leaf that do not
    begin with "@" become its text. A skill block is compared as its skill blocks, their
    types, titles and attributes, and the characters of its text: those written back
    must hold every one of the original (the source of a block written as text adds
    its marks)."""
    def shape(kind):
        children = [shape(c["kind"]) for c in kind["children"] if c["kind"]["type"] == "SkillBlock"]
        return {"skill_type": kind["skill_type"], "attrs": kind["attrs"], "title": kind["title"],
                "children": children}

    def letters(kind):
        parts = [kind["content"]] + [letters(c["kind"]) if c["kind"]["type"] == "SkillBlock" else c
                                     for c in kind["children"]]
        return "".join(visible_text({"t": p}) if not isinstance(p, str) else p for p in parts)

    def fn(node):
        if not is_block_list(node):
            return node
        out = []
        for b in node:
            kind = b["kind"]
            leaf = out and out[-1]["kind"]["type"] == "Skill" and out[-1]["kind"]["leaf"]
            if leaf and kind["type"] in ("Paragraph", "FlatList", "BlockQuote", "ThematicBreak"):
                out[-1]["kind"]["text"] += visible_text(kind)
                continue
            if kind["type"] == "SkillBlock":
                out.append({"kind": {"type": "Skill", "shape": shape(kind), "text": letters(kind),
                                     "leaf": kind["skill_type"] not in SKILL_CONTAINERS}})
            else:
                out.append(b)
        for b in out:
            if b["kind"]["type"] == "Skill":
                b["kind"]["letters"] = collections.Counter(b["kind"].pop("text"))
        return out
    return map_nodes(tree, fn)


def code_and_tables(tree):
    """A fence line inside code that no @code can hold stays code behind a backslash; a
    table without a header row gets an empty one, a row without cells one empty cell."""
    fence = re.compile(r"^\\(\s*```)", re.M)

    def fn(node):
        if not isinstance(node, dict):
            return node
        if node.get("type") == "CodeBlock":
            return {**node, "code": fence.sub(r"\1", node["code"])}
        if node.get("type") == "Table":
            return {**node, "headers": node["headers"] or [[]], "rows": [r or [[]] for r in node["rows"]]}
        return node
    return map_nodes(tree, fn)


def unspellable(node):
    """Whether an inline node holds its own closing mark, which the syntax cannot spell."""
    kind = node["type"]
    nested = node.get("content", node.get("text")) if kind in ("Emphasis", "Strong", "Footnote", "Link") else None
    if kind == "Link":
        return ")" in node["url"] or "]" in visible_text(nested) or any(
            n["type"] in ("Image", "Link", "Reference") for n in walk_inlines(nested))
    if kind == "Image":
        return "]" in node["alt"] or ")" in node["src"]
    if kind == "InlineCode":
        return "`" in node["code"] or not node["code"]
    if kind == "Reference":
        return "]" in node["target"]
    if kind in ("Emphasis", "Strong"):
        return not nested or "*" in visible_text(nested) or any(
            n["type"] in ("Emphasis", "Strong") for n in walk_inlines(nested))
    if kind == "Footnote":
        return not nested or "~" in visible_text(nested) or any(n["type"] == "Footnote" for n in walk_inlines(nested))
    return False


def holds_unspellable(inlines):
    """Whether an inline text holds a mark without spelling, or two marks of stars side by
    side (their stars would read as one run)."""
    stars = ("Emphasis", "Strong")
    nodes = list(walk_inlines(inlines))
    if any(unspellable(n) for n in nodes):
        return True
    lists = [inlines] + [n.get("content", n.get("text")) for n in nodes
                         if n["type"] in ("Emphasis", "Strong", "Footnote", "Link")]
    return any(x["type"] in stars and y["type"] in stars for lst in lists for x, y in zip(lst, lst[1:]))


def walk_inlines(inlines):
    for n in inlines:
        yield n
        inner = n.get("content", n.get("text")) if n["type"] in ("Emphasis", "Strong", "Footnote", "Link") else None
        if inner:
            yield from walk_inlines(inner)


def unspellable_marks(a, b):
    """Marks whose content holds their own closing mark ("*" in emphasis or strong, "~"
    in a footnote, "]" in link text such as an image, ")" in an address, "`" in code),
    empty emphasis and two marks of stars side by side have no spelling: the content is written without the marks, or
    the whole text as literal text. Such an inline text is compared as its characters:
    those written back must hold every one of the original."""
    if isinstance(a, collections.Counter):
        return a, b
    if isinstance(a, dict) and isinstance(b, dict):
        out_a, out_b = dict(a), dict(b)
        for key in a.keys() & b.keys():
            out_a[key], out_b[key] = unspellable_marks(a[key], b[key])
        return out_a, out_b
    if isinstance(a, list) and isinstance(b, list):
        if a and is_inline_list(a) and is_inline_list(b) and holds_unspellable(a):
            return ([{"type": "Letters", "letters": collections.Counter(visible_text(a))}],
                    [{"type": "Letters", "letters": collections.Counter(visible_text(b))}])
        pairs = [unspellable_marks(x, y) for x, y in zip(a, b)]
        return [p[0] for p in pairs] + a[len(b):], [p[1] for p in pairs] + b[len(a):]
    return a, b


def barred_cells(a, b):
    """Table cells cannot hold "|" (an address in a cell holding one too): the cell's
    source is written as literal text, split at the bars. Such a row is compared as its
    characters."""
    if isinstance(a, collections.Counter):
        return a, b
    if isinstance(a, dict) and isinstance(b, dict):
        if a.get("type") == b.get("type") == "Table" and len(a["rows"]) == len(b["rows"]):
            a, b = dict(a), dict(b)
            for key in ("headers", "rows"):
                rows_a = [a[key]] if key == "headers" else a[key]
                rows_b = [b[key]] if key == "headers" else b[key]
                pairs = [([[{"type": "Letters", "letters": collections.Counter(visible_text(x))}]],
                          [[{"type": "Letters", "letters": collections.Counter(visible_text(y))}]])
                         if "|" in json.dumps(x) else (x, y) for x, y in zip(rows_a, rows_b)]
                a[key] = pairs[0][0] if key == "headers" else [p[0] for p in pairs]
                b[key] = pairs[0][1] if key == "headers" else [p[1] for p in pairs]
            return a, b
        out_a, out_b = dict(a), dict(b)
        for key in a.keys() & b.keys():
            out_a[key], out_b[key] = barred_cells(a[key], b[key])
        return out_a, out_b
    if isinstance(a, list) and isinstance(b, list):
        pairs = [barred_cells(x, y) for x, y in zip(a, b)]
        return [p[0] for p in pairs] + a[len(b):], [p[1] for p in pairs] + b[len(a):]
    return a, b


def each_side(fn):
    return lambda a, b: (fn(a), fn(b))


LIMITS = [
    ("breaks", each_side(breaks_and_split_text)),
    ("code+tables", each_side(code_and_tables)),
    ("space", each_side(trimmed_white_space)),
    ("attributes", each_side(attribute_text)),
    ("sections", each_side(flattened_sections)),
    ("lists", each_side(flattened_lists)),
    ("skills", each_side(skill_text)),
    ("marks", unspellable_marks),
    ("cell bars", barred_cells),
]


def normalised(before, after, upto):
    """Both trees with the first `upto` limits normalised away."""
    a, b = copy.deepcopy(before), copy.deepcopy(after)
    for _, fn in LIMITS[:upto]:
        a, b = fn(a, b)
    return a, b


def first_difference(a, b, path="$"):
    """The path of the first difference of `b` from `a`; None when they are equal (for
    the letters of a skill block: when `b` holds every letter of `a`)."""
    if type(a) is not type(b):
        return path
    if isinstance(a, collections.Counter):
        return f"{path} (lost {''.join((a - b).elements())[:20]!r})" if a - b else None
    if isinstance(a, dict):
        for key in list(a) + [k for k in b if k not in a]:
            if key not in a or key not in b:
                return f"{path}.{key}"
            found = first_difference(a[key], b[key], f"{path}.{key}")
            if found:
                return found
        return None
    if isinstance(a, list):
        for i, (x, y) in enumerate(zip(a, b)):
            found = first_difference(x, y, f"{path}[{i}]")
            if found:
                return found
        return None if len(a) == len(b) else f"{path} (length {len(a)} against {len(b)})"
    return None if a == b else path


def cases():
    for path in sorted((CORPUS / "markdown").glob("*")):
        yield "markdown", path, vantrel.import_markdown(path.read_text(encoding="utf-8"))
    for folder in ("skill-md", "skill-md-adversarial"):
        for path in sorted((CORPUS / folder).glob("*.md")):
            block = json.loads(vantrel.import_skill_md(path.read_text(encoding="utf-8")))
            yield "skill-md", path, json.dumps({"metadata": {}, "blocks": [block]})
    for path in sorted(CORPUS.glob("**/*.html")):
        text = path.read_text(encoding="utf-8", errors="replace")
        yield "html", path, vantrel.import_html(text, False)
        yield "html-main", path, vantrel.import_html(text, True)


def main():
    show_all = "--diffs" in sys.argv[1:]
    rows = collections.defaultdict(collections.Counter)
    unexplained = []
    written_bytes = 0
    seconds = 0.0
    for kind, path, ir in cases():
        doc = vantrel.render(ir, "json")  # as the reader takes it
        start = time.perf_counter()
        written = vantrel.render(doc, "kwo")
        seconds += time.perf_counter() - start
        written_bytes += len(written.encode())
        before = without_spans(json.loads(doc))
        after = without_spans(json.loads(vantrel.parse(written)))
        row = rows[kind]
        row["documents"] += 1
        row["equal"] += before == after
        for upto, (name, _) in enumerate(LIMITS, 1):
            where = first_difference(*normalised(before, after, upto))
            row["+" + name] += where is None
            if where and (show_all or upto == len(LIMITS)):
                unexplained.append((kind, name, path.relative_to(CORPUS), where))
        row["text kept"] += not (collections.Counter(visible_text(before["blocks"])) -
                                 collections.Counter(visible_text(after["blocks"])))
        formatted = vantrel.compile(written, "kwo")
        row["fixed point"] += vantrel.compile(formatted, "kwo") == formatted
    columns = ["equal"] + ["+" + name for name, _ in LIMITS] + ["text kept", "fixed point"]
    print("Documents equal after a round trip through KWO, once each documented limit")
    print("(and those left of it) is normalised away on both sides:")
    print(f"{'import':<10}" + "".join(f"{c:>13}" for c in columns))
    for kind, row in rows.items():
        n = row["documents"]
        print(f"{kind:<10}" + "".join(f"{f'{row[c]}/{n}':>13}" for c in columns))
    total = sum(row["documents"] for row in rows.values())
    kept = sum(row["text kept"] for row in rows.values())
    fixed = sum(row["fixed point"] for row in rows.values())
    print(f"text kept: {100 * kept / total:.1f} %; formatting at a fixed point: {100 * fixed / total:.1f} %")
    for kind, name, path, where in unexplained:
        print(f"differs after {name}: {kind} {path}: {where}")
    print(f"writer: {written_bytes / 1e6:.1f} MB of KWO in {seconds:.2f} s "
          f"({written_bytes / 1e6 / seconds:.0f} MB/s)")


if __name__ == "__main__":
    main()
