#!/usr/bin/env python3
"""Prints the tamper table: for each change an agent would see in a signed skill, what
`kwo verify` (full form, kwo-skill-full-v1) and `kwo verify --legacy` (the legacy
content hash) say about the changed file. Run: .venv/bin/python scripts/tamper_table.py"""
import os
import shutil
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))

from tamper_cases import run_cases  # noqa: E402
from test_cli import find_kwo  # noqa: E402


def main():
    kwo = os.environ.get("KWO_BIN") or find_kwo()
    folder = Path(tempfile.mkdtemp(prefix="tamper-"))
    try:
        rows = run_cases(kwo, folder)
    finally:
        shutil.rmtree(folder)
    print("| Change | Where | kwo verify (full form) | kwo verify --legacy |")
    print("|---|---|---|---|")
    for case, full, legacy in rows:
        print(f"| {case.change} | {case.where} | {full} | {legacy} |")
    caught = sum(full == "INVALID" for _, full, _ in rows)
    missed = sum(legacy == "valid" for _, _, legacy in rows)
    print(f"\n{len(rows)} changes: the full form rejects {caught}; "
          f"the legacy hash still accepts {missed}.")


if __name__ == "__main__":
    main()
