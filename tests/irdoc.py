"""Builders for JSON IR documents, so renderer tests can state a tree in a line."""
import json

NO_ATTRS = {"id": None, "pairs": {}}
SOFT = {"type": "SoftBreak"}
HARD = {"type": "HardBreak"}
HR = {"type": "ThematicBreak"}


def T(text):
    return {"type": "Text", "text": text}


def _inlines(parts):
    return [T(p) if isinstance(p, str) else p for p in parts]


def em(*content):
    return {"type": "Emphasis", "content": _inlines(content)}


def strong(*content):
    return {"type": "Strong", "content": _inlines(content)}


def code(text):
    return {"type": "InlineCode", "code": text}


def link(url, *content):
    return {"type": "Link", "text": _inlines(content), "url": url}


def image(alt, src):
    return {"type": "Image", "alt": alt, "src": src}


def ref(target):
    return {"type": "Reference", "target": target}


def footnote(*content):
    return {"type": "Footnote", "content": _inlines(content)}


def attrs(id=None, **pairs):
    return {"id": id, "pairs": pairs}


def _title(title):
    if title is None:
        return None
    return _inlines(title if isinstance(title, (list, tuple)) else [title])


def para(*content):
    return {"type": "Paragraph", "content": _inlines(content)}


def section(title, *children, id=None, **pairs):
    return {"type": "Section", "attrs": attrs(id, **pairs), "title": _title(title),
            "children": [block(c) for c in children]}


def semantic(kind, content, title=None, id=None, **pairs):
    return {"type": "SemanticBlock", "block_type": kind, "attrs": attrs(id, **pairs),
            "title": _title(title), "content": _title(content)}


def callout(kind, content, id=None):
    return {"type": "Callout", "callout_type": kind, "attrs": attrs(id),
            "content": _title(content)}


def skill(kind, content=(), *children, title=None, id=None, **pairs):
    return {"type": "SkillBlock", "skill_type": kind, "attrs": attrs(id, **pairs),
            "title": _title(title), "content": _title(content),
            "children": [block(c) for c in children]}


def table(headers, rows, caption=None, id=None):
    return {"type": "Table", "attrs": attrs(id), "caption": _title(caption),
            "headers": [_title(h) for h in headers],
            "rows": [[_title(c) for c in row] for row in rows]}


def media(kind, src, caption=None, id=None, pairs=None, **meta):
    return {"type": kind, "attrs": attrs(id, **(pairs or {})), "caption": _title(caption),
            "src": src, "meta": meta}


def codeblock(text, lang=None, id=None):
    return {"type": "CodeBlock", "lang": lang, "attrs": attrs(id), "code": text}


def quote(*blocks):
    return {"type": "BlockQuote", "content": [block(b) for b in blocks]}


def item(content, *children):
    return {"content": _title(content), "children": [block(c) for c in children]}


def lst(*items, ordered=False):
    return {"type": "List", "ordered": ordered,
            "items": [i if isinstance(i, dict) else item(i) for i in items]}


def span(start, end):
    return {"start": start, "end": end}


def block(kind, start=0, end=0):
    return {"kind": kind, "span": span(start, end)}


def doc(*kinds, **metadata):
    return json.dumps({"metadata": metadata, "blocks": [block(k) for k in kinds]})


# ---- the parser's output, spans included -----------------------------------------

def para_at(content, start, end):
    return block({"type": "Paragraph", "content": content}, start, end)


def bullets_at(*items, ordered=False):
    """A list from (text, child blocks) pairs."""
    return {"type": "List", "ordered": ordered, "items": [
        {"content": [T(t)] if t else [], "children": children} for t, children in items]}


def skill_at(skill_type, title, content, children=(), attrs=NO_ATTRS, start=0, end=0):
    return block({"type": "SkillBlock", "skill_type": skill_type, "attrs": attrs,
                  "title": [T(title)] if title else None,
                  "content": [T(content)] if content else [], "children": list(children)},
                 start, end)
