#!/usr/bin/env python3
"""What real SKILL.md files become on import: per file the skill's name, its steps,
the sections that map to typed skill blocks and those that stay plain sections;
then totals over all files.

Use: PYTHONPATH=$(scripts/dev-build.sh NAME) .venv/bin/python scripts/skill_md_report.py [DIR...]
(default: the skill-md corpora of the shared corpus beside the checkout)."""
import collections
import json
import pathlib
import sys

import vantrel

CORPUS = pathlib.Path(__file__).resolve().parents[2] / "shared" / "corpus"
DEFAULT_DIRS = [CORPUS / "skill-md", CORPUS / "skill-md-adversarial"]


def title_text(kind):
    return "".join(node.get("text", "") for node in kind.get("title") or [])


def summarise(path):
    block = json.loads(vantrel.import_skill_md(path.read_text(encoding="utf-8")))["kind"]
    steps, mapped, plain = 0, [], []
    for child in (c["kind"] for c in block["children"]):
        if child["type"] == "Section":
            plain.append(title_text(child))
        elif child["skill_type"] == "Step":
            steps += 1
        else:
            mapped.append((title_text(child), child["skill_type"]))
    return {
        "name": block["attrs"]["pairs"]["name"],
        "front_matter": sorted(k for k in block["attrs"]["pairs"] if k != "name"),
        "preamble_chars": sum(len(n.get("text", "")) for n in block["content"]),
        "steps": steps,
        "mapped": mapped,
        "plain": plain,
    }


def main(dirs):
    files = [p for d in dirs for p in sorted(pathlib.Path(d).glob("*.md"))]
    type_counts, plain_counts = collections.Counter(), collections.Counter()
    with_steps = 0
    for path in files:
        s = summarise(path)
        with_steps += s["steps"] > 0
        type_counts.update(t for _, t in s["mapped"])
        plain_counts.update(h.lower() for h in s["plain"])
        mapped = ", ".join(f"{h}->{t}" for h, t in s["mapped"]) or "-"
        print(f"{path.name}: name={s['name']!r} steps={s['steps']} mapped=[{mapped}] "
              f"plain={len(s['plain'])} preamble={s['preamble_chars']}B "
              f"front_matter={','.join(s['front_matter']) or '-'}")
    print()
    print(f"{len(files)} files; {with_steps} with steps; "
          f"{sum(type_counts.values())} mapped sections, {sum(plain_counts.values())} plain sections")
    print("mapped types: " + (", ".join(f"{t} {n}" for t, n in type_counts.most_common()) or "-"))
    print("most common plain headings: "
          + ", ".join(f"{h!r} {n}" for h, n in plain_counts.most_common(10)))


if __name__ == "__main__":
    main(sys.argv[1:] or DEFAULT_DIRS)
