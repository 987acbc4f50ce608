"""Scaling of the kwo command line over a batch of files.

Generates a directory of skills (each built from the examples with its own name and
steps of its own), then runs `kwo compile` over the whole directory into a fresh output
folder, over the outputs of a previous run, and to standard output, each with -j 1 and
with -j N (best of several runs), and reports the wall times and their ratio. Process
start, the directory walk and the file writes are included.

Usage: python benchmarks/bench_cli.py [--files 1000] [--steps 40] [--jobs 8] [--format html]
                                      [--repeat 3]
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent


def find_kwo():
    if os.environ.get("KWO_BIN"):
        return os.environ["KWO_BIN"]
    return shutil.which("kwo") or str(pathlib.Path(sys.executable).parent / "kwo")


def generated_skill(n, templates, steps=40):
    """Skill number n: an example under a new name, with steps and prose of its own."""
    base = templates[n % len(templates)]
    steps = "".join(
        f"@step[id=s{k}, order={k}]: Stage {k} of skill {n}\n"
        f"Run `make stage-{k}` and check **the output** against [the runbook](https://example.com/{n}/{k}).\n"
        for k in range(steps))
    skill = (f"@skill[name=generated-{n}, version=1.{n}]: Generated skill {n}\n"
             f"Use this skill for batch {n}.\n{steps}@verify: Done\nAll stages passed.\n@/skill\n")
    return f"#title: Generated {n}\n\n{skill}\n{base.split(chr(10) + chr(10), 1)[-1]}"


def best_time(cmd, repeat, fresh=None):
    """Best wall time of `cmd`; `fresh` is an output folder removed before each run."""
    best = float("inf")
    for _ in range(repeat):
        if fresh:
            shutil.rmtree(fresh, ignore_errors=True)
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=1000)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--format", default="html")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--steps", type=int, default=40, help="steps per generated skill")
    args = parser.parse_args()
    kwo = find_kwo()
    templates = [p.read_text(encoding="utf-8") for p in sorted((ROOT / "examples").glob("*.kwo"))]
    with tempfile.TemporaryDirectory() as tmp:
        skills = pathlib.Path(tmp) / "skills"
        skills.mkdir()
        size = 0
        for n in range(args.files):
            text = generated_skill(n, templates, args.steps)
            (skills / f"skill-{n:04d}.kwo").write_text(text, encoding="utf-8")
            size += len(text.encode())
        out = pathlib.Path(tmp) / "out"
        base = [kwo, "compile", "--to", args.format]
        modes = [
            ("into a fresh -o folder", ["-o", str(out)], out),
            ("over the outputs of a previous run", ["-o", str(out)], None),
            ("to standard output", [], None),
        ]
        print(f"kwo compile --to {args.format}: {args.files} files, {size / 1e6:.1f} MB, "
              f"{os.cpu_count()} cores, best of {args.repeat}")
        for label, extra, fresh in modes:
            times = {jobs: best_time(base + ["-j", str(jobs)] + extra + [str(skills)],
                                     args.repeat, fresh)
                     for jobs in (1, args.jobs)}
            print(f"  {label}: -j 1 {times[1] * 1000:.0f} ms, -j {args.jobs} "
                  f"{times[args.jobs] * 1000:.0f} ms, speed-up {times[1] / times[args.jobs]:.2f}x")


if __name__ == "__main__":
    main()
