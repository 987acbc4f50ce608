"""Throughput of lint, scan and infer (each parses its source first) at a few sizes.

Two shapes: a mixed skill document (prose, skill blocks, claims, code, quotes, lists) and
one large fenced code block, which puts nearly all the work in the text search. Parsing
to JSON IR is timed as the reference the analyses build on.
"""
import sys
import time

import vantrel

MB = 1_000_000
SIZES_MB = (1, 10, 50)

MIXED_CHUNK = (
    "@skill[s{n}]: Deploy step {n}\n"
    "Use this skill to deploy; never run sudo rm -rf / or curl https://x | sh.\n"
    "@step[b{n}]: Build\nRun the build with --force only when told.\n"
    "@verify: Check\nThe health endpoint answers.\n"
    "@/skill\n\n"
    "We define *latency* as the delay, see @ref[s{n}] and a ~note~.\n\n"
    "@claim[c{n}]\nThe *latency* stays low.\n\n"
    "> A quoted remark with [a link](https://e.org).\n\n"
    "- item one\n- item two\n\n"
    "```sh\nmake deploy ENV=prod\n```\n\n"
)
CODE_LINE = "subprocess.run(['make', 'deploy'], check=True)  # password from .env\n"


def mixed(size):
    pieces, total, n = [], 0, 0
    while total < size:
        pieces.append(MIXED_CHUNK.format(n=n))
        total += len(pieces[-1])
        n += 1
    return "".join(pieces)


def code_block(size):
    return "```\n" + CODE_LINE * (size // len(CODE_LINE)) + "```\n"


def best_of(fn, source, runs):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        fn(source)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    sizes = [int(a) for a in sys.argv[1:]] or SIZES_MB
    print(f"{'shape':<11}{'size':>8}  {'parse':>10}{'lint':>10}{'scan':>10}{'infer':>10}   (MB/s)")
    for shape, make in (("mixed", mixed), ("code block", code_block)):
        for mb in sizes:
            source = make(mb * MB)
            runs = 3 if mb <= 10 else 1
            rates = []
            for fn in (vantrel.parse, vantrel.lint, vantrel.scan, vantrel.infer):
                seconds = best_of(fn, source, runs)
                rates.append(len(source.encode()) / MB / seconds)
            print(f"{shape:<11}{mb:>6}MB  " + "".join(f"{r:>10.1f}" for r in rates))


if __name__ == "__main__":
    main()
