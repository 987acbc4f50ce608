"""Markdown rendering under deep block quotes: a 1 MB paragraph at depth 1 and under 200
quote levels, compiled from KWO source (one line of text, so the parse costs the same at
both depths and the difference is the renderer's).

The renderer writes each line once with the prefix of every open level, so the time at
depth 200 stays close to the time at depth 1.
Run: PYTHONPATH=$(scripts/dev-build.sh NAME) .venv/bin/python benchmarks/bench_markdown_depth.py
"""
import time

import vantrel

MB = 1_000_000
DEPTHS = (1, 200)
WORDS = "deploy the service after every check passes and the logs stay quiet "


def paragraph_text():
    return (WORDS * (MB // len(WORDS) + 1))[:MB]


def kwo_source(depth):
    return "> " * depth + paragraph_text() + "\n"


def best_of(fn, runs=15):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    print(f"{'1 MB paragraph':<34}{'depth 1':>10}{'depth 200':>11}{'ratio':>8}   (ms, best of 15)")
    rows = [
        ("one line -> markdown", kwo_source, "markdown"),
    ]
    for name, make, fmt in rows:
        sources = [make(d) for d in DEPTHS]
        times = [best_of(lambda s=s: vantrel.compile(s, fmt)) for s in sources]
        print(f"{name:<34}{times[0] * 1e3:>10.2f}{times[1] * 1e3:>11.2f}{times[1] / times[0]:>7.2f}x")


if __name__ == "__main__":
    main()
