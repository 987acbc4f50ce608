"""An independent implementation of the full canonical form (kwo-skill-full-v1),
written from the README's description over the JSON IR, as a third party would.
Recursive: fine for the small trees of the tests."""
import hashlib
from decimal import Decimal

FORM_NAME = "kwo-skill-full-v1"
SEAL_KEYS = {"hash", "full_hash", "signature"}


def atom(text):
    data = text.encode("utf-8")
    return str(len(data)).encode() + b":" + data


def seq(parts):
    return b"(" + b"".join(parts) + b")"


def opt(value, encode=atom):
    return b"()" if value is None else b"(" + encode(value) + b")"


def plain_number(value):
    if isinstance(value, int):
        return str(value)
    text = format(Decimal(repr(value)), "f")
    return text.rstrip("0").rstrip(".") if "." in text else text


def attrs(a):
    pairs = sorted(((k, v) for k, v in a["pairs"].items() if k not in SEAL_KEYS),
                   key=lambda kv: kv[0].encode("utf-8"))
    return opt(a["id"]) + seq(b"(" + atom(k) + atom(v) + b")" for k, v in pairs)


def inlines(items):
    return seq(inline(i) for i in items)


def inline(node):
    kind = node["type"]
    head = b"(" + atom(kind)
    if kind in ("Text",):
        return head + atom(node["text"]) + b")"
    if kind == "InlineCode":
        return head + atom(node["code"]) + b")"
    if kind == "Reference":
        return head + atom(node["target"]) + b")"
    if kind in ("Emphasis", "Strong", "Footnote"):
        return head + inlines(node["content"]) + b")"
    if kind == "Link":
        return head + atom(node["url"]) + inlines(node["text"]) + b")"
    if kind == "Image":
        return head + atom(node["alt"]) + atom(node["src"]) + b")"
    return head + b")"  # SoftBreak, HardBreak


def media(kind):
    meta = kind["meta"]
    fields = [opt(meta.get("alt"))]
    fields += [opt(None if meta.get(k) is None else plain_number(meta[k]))
               for k in ("width", "height", "duration")]
    fields += [opt(meta.get("mime")), opt(meta.get("poster"))]
    return (attrs(kind["attrs"]) + atom(kind["src"]) + seq(fields)
            + opt(kind["caption"], inlines))


def row(cells):
    return seq(inlines(c) for c in cells)


def block(node):
    kind = node["kind"]
    name = kind["type"]
    body = {
        "Section": lambda: attrs(kind["attrs"]) + inlines(kind["title"]) + blocks(kind["children"]),
        "Paragraph": lambda: inlines(kind["content"]),
        "SemanticBlock": lambda: atom(kind["block_type"]) + attrs(kind["attrs"])
        + opt(kind["title"], inlines) + inlines(kind["content"]),
        "Callout": lambda: atom(kind["callout_type"]) + attrs(kind["attrs"])
        + inlines(kind["content"]),
        "Table": lambda: attrs(kind["attrs"]) + opt(kind["caption"], inlines)
        + row(kind["headers"]) + seq(row(r) for r in kind["rows"]),
        "Figure": lambda: media(kind),
        "Audio": lambda: media(kind),
        "Video": lambda: media(kind),
        "CodeBlock": lambda: opt(kind["lang"]) + attrs(kind["attrs"]) + atom(kind["code"]),
        "BlockQuote": lambda: blocks(kind["content"]),
        "List": lambda: atom("ordered" if kind["ordered"] else "bullet")
        + seq(b"(" + inlines(i["content"]) + blocks(i["children"]) + b")" for i in kind["items"]),
        "SkillBlock": lambda: atom(kind["skill_type"]) + attrs(kind["attrs"])
        + opt(kind["title"], inlines) + inlines(kind["content"]) + blocks(kind["children"]),
        "ThematicBreak": lambda: b"",
    }[name]()
    return b"(" + atom(name) + body + b")"


def blocks(items):
    return seq(block(b) for b in items)


def full_form(skill_block):
    """The canonical form of a block of the JSON IR (a dict with "kind")."""
    return b"(" + atom(FORM_NAME) + block(skill_block) + b")"


def full_hash(skill_block):
    return f"{FORM_NAME}:sha256:" + hashlib.sha256(full_form(skill_block)).hexdigest()


def first_skill(document):
    for b in document["blocks"]:
        if b["kind"]["type"] == "SkillBlock" and b["kind"]["skill_type"] == "Skill":
            return b
    raise LookupError("No @skill block found")
