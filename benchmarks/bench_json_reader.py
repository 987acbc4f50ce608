"""JSON IR reading: throughput on real IR and scaling on hostile shapes.

Reading is measured through `render(ir, "json")` (read + write back) and `render(ir, "md")`
(read + the small Markdown output). The scaling table grows each hostile shape 1x, 4x and 16x;
time per input byte should stay flat (linear reading).

Usage: python benchmarks/bench_json_reader.py [--repeat 3]
"""
import argparse
import json
import pathlib
import time

import vantrel

ROOT = pathlib.Path(__file__).resolve().parent.parent


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def attempt(text, fmt):
    try:
        vantrel.render(text, fmt)
    except ValueError:
        pass


def real_ir(copies):
    examples = "\n\n".join(p.read_text(encoding="utf-8") for p in sorted((ROOT / "examples").glob("*.kwo")))
    return vantrel.parse(examples * copies)


SHAPES = {
    "escaped string": lambda n: '{"metadata": {"a": "' + "\\u00e9\\ud83d\\ude00\\n" * n + '"}, "blocks": []}',
    "skipped brackets": lambda n: '{"metadata": {}, "blocks": [], "x": ' + "[" * n + "]" * n + "}",
    "unclosed brackets": lambda n: '{"metadata": {}, "blocks": [], "x": ' + "[" * n,
    "long number": lambda n: '{"metadata": {}, "blocks": [{"kind": {"type": "ThematicBreak"}, '
                             '"span": {"start": 1' + "0" * n + ', "end": 0}}]}',
    "many small blocks": lambda n: json.dumps({"metadata": {}, "blocks": [
        {"kind": {"type": "Paragraph", "content": [{"type": "Text", "text": "x"}]},
         "span": {"start": 0, "end": 1}}] * (n // 20)}),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    ir = real_ir(400)
    mb = len(ir.encode()) / 1e6
    print(f"real JSON IR {mb:.1f} MB, best of {args.repeat}")
    for fmt in ("json", "md"):
        t = best(lambda: vantrel.render(ir, fmt), args.repeat)
        print(f"  render(ir, {fmt!r}) {mb / t:8.1f} MB/s")
    t = best(lambda: json.dumps(json.loads(ir), indent=2), args.repeat)
    print(f"  peer: json.loads + dumps(indent=2) {mb / t:8.1f} MB/s")

    print("hostile shapes: ns per input byte at 1x, 4x, 16x")
    for name, make in SHAPES.items():
        row = []
        for scale in (1, 4, 16):
            text = make(50_000 * scale)
            t = best(lambda: attempt(text, "json"), args.repeat)
            row.append(t * 1e9 / len(text.encode()))
        print(f"  {name:18} " + "  ".join(f"{v:7.2f}" for v in row))


if __name__ == "__main__":
    main()
