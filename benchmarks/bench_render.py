"""Render throughput per output format, beside two peers on inputs of the same size.

For each format: `compile` (KWO source -> output, parse included) and `render` (JSON IR ->
output, JSON reading included), in MB/s of input. Peers on the same run:
  - the standard `json` module: `loads` + `dumps(indent=2)` on the same JSON IR;
  - cmarkgfm: GitHub-flavoured Markdown to HTML on Markdown of the same size as the source.

Usage: python benchmarks/bench_render.py [--mb 2] [--repeat 5]
"""
import argparse
import json
import pathlib
import time

import cmarkgfm
import vantrel

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT.parent / "shared" / "corpus"
# Library failures that are not errors of input (a renderer not built yet) derive from
# BaseException; they are reported as "n/a" rather than ending the run.
FAILURES = (Exception, getattr(vantrel, "InternalFailure", Exception))
FORMATS = ["html", "markdown", "lml", "lml-compact", "lml-conservative", "lml-moderate",
           "lml-aggressive", "json"]


def without_header(text):
    """The text after its leading metadata lines, so copies can be joined as one document."""
    lines = text.splitlines()
    while lines and lines[0].startswith("#"):
        lines.pop(0)
    return "\n".join(lines)


def kwo_source(target_bytes):
    examples = sorted((ROOT / "examples").glob("*.kwo"))
    first = examples[0].read_text(encoding="utf-8")
    bodies = [without_header(p.read_text(encoding="utf-8")) for p in examples]
    parts, size, i = [first], len(first.encode()), 0
    while size < target_bytes:
        part = bodies[i % len(bodies)]
        parts.append(part)
        size += len(part.encode()) + 2
        i += 1
    return "\n\n".join(parts)


def markdown_text(target_bytes):
    """Real Markdown from the corpus, repeated up to the same size, cut at a line."""
    files = sorted((CORPUS / "markdown").glob("*.md"))
    if not files:
        raise SystemExit(f"no Markdown files under {CORPUS / 'markdown'}")
    parts, size = [], 0
    while size < target_bytes:
        for path in files:
            text = path.read_text(encoding="utf-8")
            parts.append(text)
            size += len(text.encode())
            if size >= target_bytes:
                break
    data = "\n".join(parts).encode()[:target_bytes]
    return data[: data.rfind(b"\n") + 1].decode("utf-8", errors="ignore")


def best_seconds(fn, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def mb(n_bytes):
    return n_bytes / 1e6


NOT_RUN = set()


def throughput(fn, n_bytes, repeat):
    try:
        return f"{mb(n_bytes) / best_seconds(fn, repeat):10.1f}"
    except FAILURES as exc:
        NOT_RUN.add(f"{type(exc).__name__}: {exc}")
        return f"{'n/a':>10}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mb", type=float, default=2.0, help="size of the KWO source in MB")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    source = kwo_source(int(args.mb * 1e6))
    ir = vantrel.parse(source)
    markdown = markdown_text(len(source.encode()))
    src_bytes, ir_bytes, md_bytes = (len(s.encode()) for s in (source, ir, markdown))
    print(f"inputs: KWO source {mb(src_bytes):.2f} MB, its JSON IR {mb(ir_bytes):.2f} MB, "
          f"Markdown {mb(md_bytes):.2f} MB; best of {args.repeat} runs, MB/s of input")
    print(f"{'format':<18}{'compile':>10}{'render':>10}{'output MB':>11}")
    for fmt in FORMATS:
        compile_rate = throughput(lambda: vantrel.compile(source, fmt), src_bytes, args.repeat)
        render_rate = throughput(lambda: vantrel.render(ir, fmt), ir_bytes, args.repeat)
        try:
            out_size = f"{mb(len(vantrel.render(ir, fmt).encode())):11.2f}"
        except FAILURES:
            out_size = f"{'n/a':>11}"
        print(f"{fmt:<18}{compile_rate}{render_rate}{out_size}")
    print("peers:")
    json_rate = throughput(lambda: json.dumps(json.loads(ir), indent=2), ir_bytes, args.repeat)
    print(f"  json loads + dumps(indent=2) on the JSON IR   {json_rate} MB/s")
    md_rate = throughput(lambda: cmarkgfm.github_flavored_markdown_to_html(markdown), md_bytes,
                         args.repeat)
    print(f"  cmarkgfm GFM -> HTML on Markdown              {md_rate} MB/s")
    for reason in sorted(NOT_RUN):
        print(f"n/a: {reason}")


if __name__ == "__main__":
    main()
