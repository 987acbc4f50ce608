"""`parse` throughput on a realistic generated KWO document of 1, 10 and 100 MB.

The document mixes what real skills hold: a metadata header, sections with prose and
inline marks, bulleted and numbered lists with continuation lines, quotes, fenced code,
tables, callouts, media and skill containers with leaf blocks. The same mix at every
size, so MB/s that stays flat means the cost grows linearly.

Usage: python benchmarks/bench_parse.py [--sizes 1 10 100] [--repeat 3]
"""
import argparse
import random
import time

import vantrel

WORDS = ("deploy service build image check logs health endpoint config secret token retry "
         "timeout cache index query result value agent skill verify step review branch merge "
         "release version schema field record output input format render parse").split()


def sentence(rng, marks=True):
    words = rng.choices(WORDS, k=rng.randint(6, 16))
    if marks:
        i = rng.randrange(len(words))
        words[i] = rng.choice(["**{}**", "*{}*", "`{}`", "[{}](https://example.com/{})", "~{}~"]).format(
            words[i], words[i])
    return " ".join(words).capitalize() + "."


def unit(rng, i):
    s = lambda: sentence(rng)
    return "\n".join([
        f"@section[part{i}, level=2]: {s()}",
        s(), s() + " See @ref[part{}].".format(max(i - 1, 0)),
        "",
        s(), s(), s(),
        "",
        f"- {s()}", f"  {s()}", f"  - {s()}", f"- {s()}", f"- {s()}",
        "",
        f"1. {s()}", f"2. {s()}", f"3. {s()}",
        "",
        f"> {s()}", f"> {s()}", ">", f"> - {s()}",
        "",
        "```python", f"def step_{i}(value):", "    return value * 2  # no *marks* here", "```",
        f"@table[t{i}]: {s()}", "| Name | Value | Note |", "|---|---|---|",
        f"| alpha | {i} | {sentence(rng, False)} |", f"| beta | {i + 1} | *ok* |",
        "",
        f"@callout[type=warning]: {s()}", s(), s(),
        "",
        f"@figure[src=img/{i}.png, alt=Figure {i}, width=640, height=480]: {s()}",
        "",
        f"@skill[name=skill-{i}, version=2]: {s()}", s(),
        f"@precondition: {s()}", s(),
        f"@step[id=s{i}a]: {s()}", s(), s(),
        f"@step[id=s{i}b]: {s()}", s(),
        f"@scenario: {s()}", f"@example: {s()}", s(), "@/scenario",
        f"@verify: {s()}", s(),
        f"@red_flag: {s()}",
        "@/skill",
        "",
        "",
    ])


def document(target_bytes, seed=7):
    rng = random.Random(seed)
    parts = ["#title: Generated guide\n#version: 2\n\n"]
    size, i = len(parts[0]), 0
    while size < target_bytes:
        part = unit(rng, i)
        parts.append(part)
        size += len(part.encode())
        i += 1
    return "".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", type=int, nargs="+", default=[1, 10, 100], help="document sizes in MB")
    parser.add_argument("--repeat", type=int, default=3, help="runs per size; the best counts")
    args = parser.parse_args()
    print(f"{'size':>8} {'parse s':>9} {'MB/s':>8}")
    for mb in args.sizes:
        source = document(mb * 1024 * 1024)
        size_mb = len(source.encode()) / (1024 * 1024)
        best = float("inf")
        for _ in range(args.repeat):
            start = time.perf_counter()
            vantrel.parse(source)
            best = min(best, time.perf_counter() - start)
        print(f"{size_mb:7.1f}M {best:9.3f} {size_mb / best:8.1f}", flush=True)


if __name__ == "__main__":
    main()
