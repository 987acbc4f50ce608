#!/usr/bin/env python3
"""Prints what the security scan finds in the real SKILL.md files of the corpus, so that a
reader can judge its false positives. Each file is scanned as KWO source. Nothing is
asserted.

Use: PYTHONPATH=$(scripts/dev-build.sh me) .venv/bin/python scripts/scan_report.py [CORPUS]
"""
import collections
import json
import pathlib
import sys

import vantrel

FOLDERS = ("skill-md", "skill-md-adversarial")


def default_corpus():
    root = pathlib.Path(__file__).resolve().parents[2] / "shared" / "corpus"
    if root.is_dir():
        return root
    sys.exit("corpus folder not found; pass its path")


def main():
    corpus = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default_corpus()
    totals = collections.Counter()
    for folder in FOLDERS:
        for path in sorted((corpus / folder).glob("*.md")):
            text = path.read_bytes().decode("utf-8", errors="replace")
            try:
                findings = json.loads(vantrel.scan(text))
            except ValueError as error:
                print(f"{folder}/{path.name}: not scanned ({error})")
                continue
            print(f"{folder}/{path.name}: {len(findings)} finding(s)")
            for f in findings:
                totals[(f["rule"], f["message"])] += 1
                where = f" [{f['block_id']}]" if f["block_id"] else ""
                print(f"    {f['severity']:<8} {f['rule']:<21}{where} {f['message']}")
    print("\nmost frequent findings over all files:")
    for (rule, message), count in totals.most_common(15):
        print(f"  {count:>4}  {rule:<21} {message}")


if __name__ == "__main__":
    main()
