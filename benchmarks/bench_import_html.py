"""HTML import throughput beside peer libraries, on the same inputs in one run.

First, time ratios on the pages of the corpus (each call on the same text, best of
--repeat, interleaved; CPU time of the calling thread, which a shared machine disturbs less
than wall time): import_html and clean_html against the tree builder alone, that is
Debian's libgumbo called through ctypes with gumbo_parse + gumbo_destroy_output on the same
UTF-8 bytes (the bare parse). A second row gives the bare parse with max_errors = 0 (no
parse errors recorded), the setting our importer uses.

Then throughput: the real pages of the corpus (all of them, one after the other) and one
large generated page (navigation, header, an article of sections with paragraphs,
lists, tables and code, a footer). Rows, in MB/s of HTML input (best of --repeat):
  - vantrel import_html (whole body) and clean_html (main content), JSON IR text included;
  - selectolax (lexbor): parse only, no extraction;
  - trafilatura and readability-lxml: main-content extraction;
  - html2text: the whole page to Markdown-like text.
A peer that is not installed is reported as n/a.

Then a scaling run over nesting depth: seconds for import_html of N nested divs
(the tree builder checks its stack of open elements on each block start tag, so
this grows with the square of N) and of N nested spans (linear).

Usage: python benchmarks/bench_import_html.py [--mb 8] [--repeat 3] [--depths 10000,20000,40000]
                                              [--ratios-only]
"""
import argparse
import ctypes
import ctypes.util
import pathlib
import time

import vantrel

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS_HTML = ROOT.parent / "shared" / "corpus" / "html"


def corpus_pages():
    folder = CORPUS_HTML
    if not folder.is_dir():
        return []
    return [p.read_text(encoding="utf-8", errors="replace") for p in sorted(folder.glob("*.html"))]


def generated_page(target_bytes):
    nav = "<nav><ul>" + "".join(f'<li><a href="/s{i}">Section {i}</a></li>' for i in range(40)) + "</ul></nav>"
    unit = (
        "<section><h2>Heading {i}</h2>"
        "<p>Paragraph {i} with <b>bold</b>, <i>italic</i>, <a href=\"/x{i}\">a link</a> and "
        "<code>code()</code>; it runs on for a while so that text dominates the markup.</p>"
        "<ul><li>first point</li><li>second <em>point</em><ol><li>nested</li></ol></li></ul>"
        "<table><thead><tr><th>Name</th><th>Value</th></tr></thead>"
        "<tbody><tr><td>alpha</td><td>{i}</td></tr><tr><td>beta</td><td>2</td></tr></tbody></table>"
        "<pre><code class=\"language-py\">def f(x):\n    return x * {i}\n</code></pre>"
        "<blockquote><p>Quoted text {i}.</p></blockquote></section>\n"
    )
    head = ("<!DOCTYPE html><html><head><title>Generated</title>"
            "<meta name=\"description\" content=\"A large page\"></head><body>"
            f"{nav}<header><h1>Site</h1></header><article>")
    tail = "</article><footer><p>Footer</p></footer></body></html>"
    parts, size, i = [head], len(head), 0
    while size < target_bytes:
        part = unit.format(i=i)
        parts.append(part)
        size += len(part)
        i += 1
    parts.append(tail)
    return "".join(parts)


class GumboOptions(ctypes.Structure):
    _fields_ = [("allocator", ctypes.c_void_p), ("deallocator", ctypes.c_void_p),
                ("userdata", ctypes.c_void_p), ("tab_stop", ctypes.c_int),
                ("stop_on_first_error", ctypes.c_bool), ("max_errors", ctypes.c_int),
                ("fragment_context", ctypes.c_int), ("fragment_namespace", ctypes.c_int)]


class BareGumbo:
    """gumbo_parse_with_options + gumbo_destroy_output from the shared library, via ctypes."""

    def __init__(self):
        name = ctypes.util.find_library("gumbo")
        if not name:
            raise OSError("libgumbo not found")
        lib = ctypes.CDLL(name)
        self.parse = lib.gumbo_parse_with_options
        self.parse.restype = ctypes.c_void_p
        self.parse.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        self.destroy = lib.gumbo_destroy_output
        self.destroy.restype = None
        self.destroy.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        defaults = GumboOptions.in_dll(lib, "kGumboDefaultOptions")
        self.defaults = ctypes.addressof(defaults)
        self.no_errors = GumboOptions.from_buffer_copy(defaults)
        self.no_errors.max_errors = 0

    def run(self, data, options=None):
        options = self.defaults if options is None else ctypes.addressof(options)
        out = self.parse(options, data, len(data))
        self.destroy(options, out)


def gumbo_ratios(pages, repeat):
    """Time ratios ours / bare Gumbo over the corpus pages, best of `repeat` each."""
    try:
        gumbo = BareGumbo()
    except OSError as exc:
        print(f"bare Gumbo unavailable ({exc}): ratios skipped")
        return
    data = [p.encode() for p in pages]
    rows = {
        "gumbo bare parse": lambda i: gumbo.run(data[i]),
        "gumbo, max_errors=0": lambda i: gumbo.run(data[i], gumbo.no_errors),
        "import_html": lambda i: vantrel.import_html(pages[i]),
        "clean_html": lambda i: vantrel.clean_html(pages[i]),
    }
    best = {name: [float("inf")] * len(pages) for name in rows}
    for _ in range(repeat):
        for i in range(len(pages)):
            for name, fn in rows.items():
                start = time.thread_time()
                fn(i)
                best[name][i] = min(best[name][i], time.thread_time() - start)
    total = {name: sum(times) for name, times in best.items()}
    base = total["gumbo bare parse"]
    mb = sum(len(d) for d in data) / 1e6
    print(f"== corpus, {len(pages)} pages, {mb:.2f} MB: time / bare Gumbo parse "
          "(goal: import_html and clean_html at most 1.1x)")
    for name, seconds in total.items():
        print(f"{name:22}{seconds / base:8.2f}x  {mb / seconds:8.1f} MB/s", flush=True)
    print()


def peers():
    found = {}
    try:
        from selectolax.lexbor import LexborHTMLParser
        found["selectolax parse"] = lambda html: LexborHTMLParser(html)
    except ImportError:
        pass
    try:
        import trafilatura
        found["trafilatura extract"] = lambda html: trafilatura.extract(html)
    except ImportError:
        pass
    try:
        from readability import Document
        found["readability-lxml"] = lambda html: Document(html).summary()
    except ImportError:
        pass
    try:
        import html2text
        found["html2text"] = lambda html: html2text.html2text(html)
    except ImportError:
        pass
    return found


def best_seconds(fn, inputs, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        for html in inputs:
            fn(html)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mb", type=float, default=8.0, help="size of the generated page")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--depths", default="10000,20000,40000")
    ap.add_argument("--ratios-only", action="store_true", help="only the ratios to bare Gumbo")
    args = ap.parse_args()

    workloads = []
    pages = corpus_pages()
    if pages:
        gumbo_ratios(pages, max(args.repeat, 5))
    if args.ratios_only:
        return
    if pages:
        workloads.append((f"corpus ({len(pages)} pages)", pages))
    workloads.append(("generated page", [generated_page(int(args.mb * 1e6))]))

    rows = {"vantrel import_html": lambda h: vantrel.import_html(h),
            "vantrel clean_html": lambda h: vantrel.clean_html(h)}
    rows.update(peers())
    names = [name for name, _ in workloads]
    sizes = [sum(len(h.encode()) for h in inputs) / 1e6 for _, inputs in workloads]
    print(f"{'MB/s':22}" + "".join(f"{n:>24}" for n in names))
    print(f"{'input MB':22}" + "".join(f"{s:24.2f}" for s in sizes))
    for row, fn in rows.items():
        cells = []
        for (_, inputs), size in zip(workloads, sizes):
            try:
                cells.append(f"{size / best_seconds(fn, inputs, args.repeat):24.1f}")
            except Exception as exc:  # a peer that fails on an input
                cells.append(f"{'failed: ' + type(exc).__name__:>24}")
        print(f"{row:22}" + "".join(cells), flush=True)

    depths = [int(d) for d in args.depths.split(",") if d]
    print()
    print(f"{'nested depth':22}" + "".join(f"{d:>12}" for d in depths))
    for tag in ("div", "span"):
        cells = [best_seconds(vantrel.import_html, [f"<{tag}>" * d + "x"], 1) for d in depths]
        print(f"{'s, ' + tag:22}" + "".join(f"{c:12.2f}" for c in cells), flush=True)


if __name__ == "__main__":
    main()
