"""Time of every entry point on the hostile inputs of tests/deep_inputs.py: 100,000
nesting levels in each input language, 50 MB documents and a million markers. Every
call runs on a thread with a 512 KiB stack, as in the tests.

Usage: python benchmarks/bench_deep_inputs.py [--skip-huge] [NAME-PREFIX ...]
"""
import argparse
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))

import vantrel  # noqa: E402
from deep_inputs import CASES, entry_points  # noqa: E402
from small_stack import run_on_small_stack  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--skip-huge", action="store_true", help="leave out the 50 MB inputs")
    parser.add_argument("prefixes", nargs="*", help="only cases whose name starts so")
    args = parser.parse_args()
    keys = vantrel.generate_keypair()
    print(f"{'case':28} {'input MB':>9} {'entry point':26} {'seconds':>8} {'output MB':>10}")
    for case in CASES:
        if args.skip_huge and case.huge:
            continue
        if args.prefixes and not case.name.startswith(tuple(args.prefixes)):
            continue
        text = case.build()
        size = len(text.encode()) / 1e6
        for label, call in entry_points(case.language, keys):
            start = time.perf_counter()
            out = run_on_small_stack(lambda: call(text))
            seconds = time.perf_counter() - start
            out_mb = len(out) / 1e6 if isinstance(out, str) else 0.0
            print(f"{case.name:28} {size:9.1f} {label:26} {seconds:8.3f} {out_mb:10.1f}",
                  flush=True)


if __name__ == "__main__":
    main()
