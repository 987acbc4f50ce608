"""Time of every case of tests/hostile_inputs.py at its named size and at about twice
the bytes, each in a fresh process on a thread with a 512 KiB stack (the best of up to
ten runs while they add up to less than a second, since the machine may be shared). Linear time
shows as a ratio near 2 between the two runs; the last column is seconds per MB.

Usage: python benchmarks/bench_hostile_inputs.py [--skip-huge] [--timeout S] [NAME-PREFIX ...]
"""
import argparse
import subprocess
import sys
import time
from pathlib import Path

TESTS = Path(__file__).resolve().parent.parent / "tests"
sys.path.insert(0, str(TESTS))

from hostile_inputs import CASES, call  # noqa: E402
from small_stack import run_on_small_stack  # noqa: E402


def time_one(name, scale):
    """Runs in the child process: prints the input's size in bytes and the call's seconds."""
    case = next(c for c in CASES if c.name == name)
    text = case.build(scale)
    times = []
    while len(times) < 10 and sum(times) < 1:
        start = time.perf_counter()
        run_on_small_stack(lambda: call(case, text))
        times.append(time.perf_counter() - start)
    print(len(text.encode()), min(times))


def measure(name, scale, timeout):
    try:
        done = subprocess.run([sys.executable, __file__, "--one", name, str(scale)],
                              capture_output=True, text=True, timeout=timeout, check=True)
    except subprocess.TimeoutExpired:
        return None, None
    size, seconds = done.stdout.split()
    return int(size), float(seconds)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--skip-huge", action="store_true", help="leave out the inputs of tens of MB")
    parser.add_argument("--timeout", type=float, default=120, help="seconds before a run is given up")
    parser.add_argument("--one", nargs=2, help=argparse.SUPPRESS)
    parser.add_argument("prefixes", nargs="*", help="only cases whose name starts so")
    args = parser.parse_args()
    if args.one:
        time_one(args.one[0], float(args.one[1]))
        return
    print(f"{'case':44} {'function':16} {'MB':>7} {'seconds':>8} {'MB x2':>7} {'seconds':>8} "
          f"{'ratio':>6} {'s/MB':>6}")
    for case in CASES:
        if (args.skip_huge and case.huge) or (args.prefixes and not case.name.startswith(tuple(args.prefixes))):
            continue
        size, seconds = measure(case.name, 1, args.timeout)
        size2, seconds2 = measure(case.name, 2, args.timeout)
        if seconds is None or seconds2 is None:
            print(f"{case.name:44} {case.function:16} {'':>7} timed out after {args.timeout:.0f} s",
                  flush=True)
            continue
        ratio = seconds2 / seconds if seconds > 0 else float("nan")
        print(f"{case.name:44} {case.function:16} {size / 1e6:7.2f} {seconds:8.3f} "
              f"{size2 / 1e6:7.2f} {seconds2:8.3f} {ratio:6.2f} {max(seconds / (size / 1e6), seconds2 / (size2 / 1e6)):6.2f}",
              flush=True)


if __name__ == "__main__":
    main()
