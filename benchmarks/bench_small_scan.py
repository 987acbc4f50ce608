"""Fixed cost of a scan: `scan` of a one-paragraph document against `parse` of it.

A scan parses its source, so the ratio shows what the scan adds on top of the parse for the
smallest input; the pattern automaton is built once per process, not per call.
Run: PYTHONPATH=$(scripts/dev-build.sh NAME) .venv/bin/python benchmarks/bench_small_scan.py
"""
import time

import vantrel

DOCUMENTS = {
    "one paragraph": "Deploy the service with the usual checks.\n",
    "one paragraph, non-ASCII": "Déployez le service — avec les contrôles habituels.\n",
}
CALLS = 20_000


def per_call(fn, source):
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        for _ in range(CALLS):
            fn(source)
        best = min(best, (time.perf_counter() - start) / CALLS)
    return best


def main():
    print(f"{'document':<26}{'parse':>10}{'scan':>10}{'scan/parse':>12}   (microseconds per call)")
    for name, source in DOCUMENTS.items():
        vantrel.scan(source)  # the first call builds the automaton
        parse = per_call(vantrel.parse, source)
        scan = per_call(vantrel.scan, source)
        print(f"{name:<26}{parse * 1e6:>10.2f}{scan * 1e6:>10.2f}{scan / parse:>11.2f}x")


if __name__ == "__main__":
    main()
