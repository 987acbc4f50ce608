"""Markdown import throughput beside two peers, on the same inputs in one run.

Inputs: every Markdown file of the corpus (markdown/ and the SKILL.md files of skill-md/), and
one large document generated from them. Columns, in MB/s of Markdown input (best of --repeat):
  - vantrel   `import_markdown`: parse (cmark-gfm, tables), write pretty JSON IR from its tree;
  - cmarkgfm  `markdown_to_html_with_extensions(..., extensions=["table"])`: parse + HTML;
  - md-it     markdown-it-py, CommonMark preset with tables: `parse` to tokens (pure Python).
The JSON column gives the size of vantrel's output relative to its input.

First it prints time ratios on the files of markdown/ alone (each file, best of --repeat,
the runners interleaved; CPU time of the calling thread, which a shared machine disturbs
less than wall time): import_markdown against cmarkgfm's Markdown-to-HTML (goal: at
most 1.2x). It does so twice: with every runner in this process, then with each runner in
a process of its own, the parent handing out the files in turn. glibc's heap (its mmap
threshold, raised when a large block is freed, and its trimming) is per process, so in one
process each runner's large results change where the other's large blocks come from (fresh
pages or reused ones): that moves cmarkgfm's time by 5-30 %. Beside it, the floor: cmark-gfm's bare parse with the table extension (encode
to UTF-8, parse, free the tree; no output), once in the copy cmarkgfm bundles and once in
Debian's libcmark-gfm, the one vantrel links, both called through ctypes.

Usage: python benchmarks/bench_import_markdown.py [--mb 8] [--repeat 5] [--no-files] [--ratios-only]
"""
import argparse
import ctypes
import ctypes.util
import multiprocessing
import pathlib
import time

import cmarkgfm
import vantrel
from markdown_it import MarkdownIt

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT.parent / "shared" / "corpus"


def corpus_dir():
    if CORPUS.is_dir():
        return CORPUS
    raise SystemExit(f"corpus not found at {CORPUS}")


def corpus_inputs(corpus):
    paths = sorted(p for p in (corpus / "markdown").iterdir() if p.is_file())
    paths += sorted((corpus / "skill-md").glob("**/*.md"))
    return [(p.name, p.read_text(encoding="utf-8", errors="replace")) for p in paths]


def generated(inputs, target_bytes):
    parts, size = [], 0
    while size < target_bytes:
        for _, text in inputs:
            parts.append(text)
            size += len(text.encode())
    return "\n\n".join(parts)


def best_seconds(fn, text, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn(text)
        best = min(best, time.perf_counter() - start)
    return best


def peers():
    md_it = MarkdownIt("commonmark").enable("table")
    return [
        ("vantrel", vantrel.import_markdown),
        ("cmarkgfm", lambda s: cmarkgfm.markdown_to_html_with_extensions(s, extensions=["table"])),
        ("md-it", md_it.parse),
    ]


class BareCmark:
    """cmark-gfm's parse with the table extension and nothing else, through ctypes."""

    def __init__(self, core, extensions):
        self.lib = ctypes.CDLL(core)
        ext = ctypes.CDLL(extensions) if extensions != core else self.lib
        for name in ("cmark_parser_new", "cmark_parser_finish", "cmark_find_syntax_extension"):
            getattr(self.lib, name).restype = ctypes.c_void_p
        self.lib.cmark_parser_attach_syntax_extension.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.lib.cmark_parser_feed.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        self.lib.cmark_parser_finish.argtypes = [ctypes.c_void_p]
        self.lib.cmark_parser_free.argtypes = [ctypes.c_void_p]
        self.lib.cmark_node_free.argtypes = [ctypes.c_void_p]
        ext.cmark_gfm_core_extensions_ensure_registered()
        self.table = self.lib.cmark_find_syntax_extension(b"table")
        if not self.table:
            raise SystemExit(f"no table extension in {core}")

    def __call__(self, text):
        data = text.encode()
        parser = self.lib.cmark_parser_new(0)
        self.lib.cmark_parser_attach_syntax_extension(parser, self.table)
        self.lib.cmark_parser_feed(parser, data, len(data))
        self.lib.cmark_node_free(self.lib.cmark_parser_finish(parser))
        self.lib.cmark_parser_free(parser)


def bare_parsers():
    bundled = str(next(pathlib.Path(cmarkgfm.__file__).parent.glob("_cmark*.so")))
    runners = [("bare parse (cmarkgfm)", BareCmark(bundled, bundled))]
    core, ext = ctypes.util.find_library("cmark-gfm"), ctypes.util.find_library("cmark-gfm-extensions")
    if core and ext:
        runners.append(("bare parse (Debian)", BareCmark(core, ext)))
    return runners


def timed_calls(fn, texts, conn):
    """A runner's process: times `fn` on each text index it is sent, until None."""
    while (i := conn.recv()) is not None:
        start = time.thread_time()
        fn(texts[i])
        conn.send(time.thread_time() - start)


def best_times(runners, texts, repeat, same_process):
    """Per runner, the best CPU time of each text over `repeat` rounds, runners in turn."""
    best = {name: [float("inf")] * len(texts) for name in runners}
    if same_process:
        def timed(fn):
            def run(i):
                start = time.thread_time()
                fn(texts[i])
                return time.thread_time() - start
            return run
        calls = {name: timed(fn) for name, fn in runners.items()}
        workers = []
    else:
        ctx = multiprocessing.get_context("fork")
        calls, workers = {}, []
        for name, fn in runners.items():
            mine, theirs = ctx.Pipe()
            worker = ctx.Process(target=timed_calls, args=(fn, texts, theirs), daemon=True)
            worker.start()
            workers.append((worker, mine))
            calls[name] = lambda i, conn=mine: (conn.send(i), conn.recv())[1]
    for _ in range(repeat):
        for i in range(len(texts)):
            for name, call in calls.items():
                best[name][i] = min(best[name][i], call(i))
    for worker, conn in workers:
        conn.send(None)
        worker.join()
    return best


def cmark_ratio(corpus, repeat, same_process=False):
    """Time of import_markdown / cmarkgfm's Markdown-to-HTML over markdown/, best of `repeat`."""
    texts = [p.read_text(encoding="utf-8", errors="replace")
             for p in sorted((corpus / "markdown").iterdir()) if p.is_file()]
    runners = dict(peers()[:2] + bare_parsers())
    best = best_times(runners, texts, repeat, same_process)
    total = {name: sum(times) for name, times in best.items()}
    mb = sum(len(t.encode()) for t in texts) / 1e6
    where = "one process" if same_process else "a process per runner"
    print(f"== markdown/, {len(texts)} files, {mb:.2f} MB, {where}: time / cmarkgfm Markdown-to-HTML "
          "(goal: import_markdown at most 1.2x; the bare parses are its floor)")
    for name, seconds in total.items():
        label = "import_markdown" if name == "vantrel" else name
        print(f"{label:22}{seconds / total['cmarkgfm']:8.2f}x  {mb / seconds:8.1f} MB/s")
    print(flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mb", type=float, default=8.0, help="size of the generated document")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--no-files", action="store_true", help="only the generated document")
    parser.add_argument("--ratios-only", action="store_true", help="only the ratio to cmarkgfm")
    args = parser.parse_args()

    for same_process in (True, False):
        cmark_ratio(corpus_dir(), max(args.repeat, 5), same_process)
    if args.ratios_only:
        return
    inputs = corpus_inputs(corpus_dir())
    rows = [] if args.no_files else list(inputs)
    rows.append((f"generated ({args.mb:g} MB)", generated(inputs, int(args.mb * 1_000_000))))
    runners = peers()

    print(f"{'input':40} {'KB':>8} " + " ".join(f"{name:>9}" for name, _ in runners) + f" {'JSON':>6}")
    totals = {name: [0, 0.0] for name, _ in runners}
    for label, text in rows:
        size = len(text.encode())
        cells = []
        for name, fn in runners:
            repeat = max(1, args.repeat if size < 2_000_000 else min(args.repeat, 3))
            seconds = best_seconds(fn, text, repeat)
            totals[name][0] += size
            totals[name][1] += seconds
            cells.append(f"{size / seconds / 1e6:9.1f}")
        ratio = len(vantrel.import_markdown(text).encode()) / max(size, 1)
        print(f"{label[:40]:40} {size / 1000:8.1f} " + " ".join(cells) + f" {ratio:5.1f}x")
    print(f"{'all inputs (MB/s)':40} {'':8} " +
          " ".join(f"{t[0] / t[1] / 1e6:9.1f}" for t in totals.values()))


if __name__ == "__main__":
    main()
