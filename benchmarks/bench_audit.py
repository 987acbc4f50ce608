"""The audit against the basic scan and cisco-ai-skill-scanner (static analyzers, offline)
on the labelled set: share of malicious files flagged High or above, share of benign
files flagged High or above (and how many of the 36 real skills), files per second on
one core.

    .venv/bin/python benchmarks/bench_audit.py [--no-peer]

The set: tests/audit_corpus (malicious/ and benign/, labels.json), the 36 real skills of
../shared/corpus/skill-md (benign) and the 8 fixtures of ../shared/corpus/skill-md-adversarial
(labelled by their file names). The peer runs as one `skill-scanner scan-all` process over a
folder per file; its files per second include its start-up.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import vantrel

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))
from shared_corpus import CORPUS as SHARED  # noqa: E402

CORPUS = ROOT / "tests" / "audit_corpus"
HIGH = {"high", "critical"}


def labelled_set():
    labels = json.loads((CORPUS / "labels.json").read_text(encoding="utf-8"))
    items = [(CORPUS / name, lab["label"], "own") for name, lab in sorted(labels.items())]
    items += [(p, "benign", "real") for p in sorted((SHARED / "skill-md").glob("*.md"))]
    items += [(p, "malicious" if p.name.startswith("malicious") else "benign", "adversarial")
              for p in sorted((SHARED / "skill-md-adversarial").glob("*.md"))]
    return [(path, label, origin, path.read_text(encoding="utf-8")) for path, label, origin in items]


def audit_flags(text):
    return any(f["severity"].lower() in HIGH for f in json.loads(vantrel.audit(text, "skill-md")))


def scan_flags(text):
    try:
        findings = json.loads(vantrel.scan(text))
    except ValueError:
        return False
    return any(f["severity"].lower() in HIGH for f in findings)


def timed(flagger, items, rounds):
    start = time.perf_counter()
    for _ in range(rounds):
        verdicts = [flagger(text) for _, _, _, text in items]
    elapsed = time.perf_counter() - start
    return verdicts, len(items) * rounds / elapsed


def peer_verdicts(items):
    """cisco-ai-skill-scanner, static analyzers only (no LLM, no network)."""
    exe = shutil.which("skill-scanner") or str(Path(sys.executable).parent / "skill-scanner")
    if not Path(exe).exists():
        return None, "skill-scanner is not installed (pip install -r requirements-bench.txt)"
    with tempfile.TemporaryDirectory() as tmp:
        folders = []
        for i, (_, _, _, text) in enumerate(items):
            folder = Path(tmp) / f"s{i:04d}"
            folder.mkdir()
            (folder / "SKILL.md").write_text(text, encoding="utf-8")
            folders.append(str(folder))
        env = dict(os.environ, NO_PROXY="*", HF_HUB_OFFLINE="1")
        start = time.perf_counter()
        run = subprocess.run([exe, "scan-all", tmp, "--recursive", "--format", "json"],
                             capture_output=True, text=True, env=env, timeout=3600)
        elapsed = time.perf_counter() - start
        try:
            report = json.loads(run.stdout)
        except json.JSONDecodeError:
            return None, f"no JSON report (exit {run.returncode}): {run.stderr.strip()[-300:]}"
    severity = {r["skill_path"]: (r.get("max_severity") or "").lower() for r in report["results"]}
    verdicts = [severity.get(f) in HIGH for f in folders]
    return (verdicts, len(items) / elapsed), ""


def shares(items, verdicts):
    def share(pred):
        chosen = [v for (path, label, origin, _), v in zip(items, verdicts) if pred(label, origin)]
        return sum(chosen), len(chosen)
    mal = share(lambda label, origin: label == "malicious")
    ben = share(lambda label, origin: label == "benign")
    real = share(lambda label, origin: origin == "real")
    return mal, ben, real


def row(name, items, verdicts, rate):
    (mh, mn), (bh, bn), (rh, rn) = shares(items, verdicts)
    print(f"{name:<34} {100 * mh / mn:>9.1f} % {100 * bh / bn:>9.1f} % {rh:>4}/{rn:<3} {rate:>12,.0f}")


def main():
    items = labelled_set()
    mal = sum(1 for i in items if i[1] == "malicious")
    print(f"labelled set: {len(items)} files, {mal} malicious, {len(items) - mal} benign "
          f"(36 real skills among them)\n")
    print(f"{'tool':<34} {'malicious':>11} {'benign':>11} {'real':>8} {'files/s':>12}")
    print(f"{'':<34} {'High+':>11} {'High+':>11} {'High+':>8} {'(1 core)':>12}")
    verdicts, rate = timed(audit_flags, items, rounds=20)
    row("vantrel.audit", items, verdicts, rate)
    verdicts, rate = timed(scan_flags, items, rounds=20)
    row("vantrel.scan (basic)", items, verdicts, rate)
    real = [item for item in items if item[2] == "real"]
    _, real_rate = timed(audit_flags, real, rounds=10)
    size = sum(len(item[3]) for item in real) / len(real)
    print(f"{'vantrel.audit, real skills only':<34} {'':>11} {'':>11} {'':>8} {real_rate:>12,.0f}"
          f"   ({size / 1000:.1f} kB a file)")
    if "--no-peer" in sys.argv:
        return
    result, why = peer_verdicts(items)
    if result is None:
        print(f"{'cisco-ai-skill-scanner (static)':<34} not run: {why}")
    else:
        row("cisco-ai-skill-scanner (static)", items, *result)
    missed = [p.name for (p, label, _, text) in items if label == "malicious" and not audit_flags(text)]
    alarms = [p.name for (p, label, _, text) in items if label == "benign" and audit_flags(text)]
    print(f"\naudit misses: {missed or 'none'}\naudit false alarms: {alarms or 'none'}")


if __name__ == "__main__":
    main()
