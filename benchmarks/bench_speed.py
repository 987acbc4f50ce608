"""Speed ratios against peers, side by side in one run, on the same inputs.

Prints ratios (ours / peer as throughput, or time ratios where said):
- compile(src, "html") and parse vs cmarkgfm's Markdown-to-HTML of the same content
  (compile(src, "markdown")), on ASCII text and on text with about 1 % non-ASCII words;
- render(ir, "json") vs orjson loads + dumps(indent 2) of the same IR;
- sign_skill / verify_skill vs cryptography loading the Base64 key and signing or
  verifying the same hash;
- eight threads vs one calling compile, import_html and scan on different documents
  (cores and speed-up);
- peak memory of parse on 10 MB against input + output.
Each timing is the best of --repeat runs (the machine is shared).

Usage: python benchmarks/bench_speed.py [--mb 10] [--repeat 5]
"""
import argparse
import base64
import os
import pathlib
import random
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import vantrel

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from bench_parse import document  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[1]
CORPUS = ROOT.parent / "shared" / "corpus"


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def with_non_ascii(text, share=0.01, seed=3):
    rng = random.Random(seed)
    words = text.split(" ")
    for i in range(len(words)):
        if rng.random() < share:
            words[i] = rng.choice(["naïve", "Größe", "résumé", "日本語", "façade"])
    return " ".join(words)


def markdown_ratios(mb, repeat):
    try:
        import cmarkgfm
    except ImportError:
        print("cmarkgfm not installed: skipped")
        return
    print(f"\n== vs cmarkgfm Markdown-to-HTML, {mb} MB (ours/peer throughput; goal compile 4x, parse 1.5x)")
    base = document(mb * 1024 * 1024)
    for name, source in (("ascii", base), ("1% non-ascii", with_non_ascii(base))):
        markdown = vantrel.compile(source, "markdown")
        peer = best(lambda: cmarkgfm.github_flavored_markdown_to_html(markdown), repeat)
        comp = best(lambda: vantrel.compile(source, "html"), repeat)
        parse = best(lambda: vantrel.parse(source), repeat)
        print(f"{name:>14}: compile html {peer / comp:5.2f}x   parse {peer / parse:5.2f}x")
        # The page's str is built from UTF-8 by the interpreter, for us and for the peer
        # alike; with non-ASCII text that decoding is several times slower.
        page = vantrel.compile(source, "html").encode()
        decode = best(lambda: page.decode("utf-8"), repeat)
        print(f"{'':>14}  (decoding the page into a str: {decode / comp:4.0%} of compile)")


def json_ratio(mb, repeat):
    try:
        import orjson
    except ImportError:
        print("orjson not installed: skipped")
        return
    ir = vantrel.parse(document(mb * 1024 * 1024))
    ours = best(lambda: vantrel.render(ir, "json"), repeat)
    peer = best(lambda: orjson.dumps(orjson.loads(ir), option=orjson.OPT_INDENT_2), repeat)
    print(f"\n== render(ir, 'json') vs orjson loads+dumps(indent 2), {mb} MB: "
          f"{peer / ours:5.2f}x faster (goal 2x)")


def signing_ratios(repeat):
    try:
        from cryptography.hazmat.primitives.asymmetric.ed25519 import (Ed25519PrivateKey,
                                                                       Ed25519PublicKey)
    except ImportError:
        print("cryptography not installed: skipped")
        return
    source = (ROOT / "examples" / "deploy-service.kwo").read_text(encoding="utf-8")
    private, public = vantrel.generate_keypair()
    signature = vantrel.sign_skill(source, private)
    digest = bytes.fromhex(vantrel.hash_skill(source).split(":")[-1])
    n = 2000

    def many(fn):
        return lambda: [fn() for _ in range(n)]

    def peer_sign():
        key = Ed25519PrivateKey.from_private_bytes(base64.b64decode(private))
        return key.sign(digest)

    def peer_verify():
        key = Ed25519PublicKey.from_public_bytes(base64.b64decode(public))
        try:
            key.verify(base64.b64decode(signature), digest)
            return True
        except Exception:
            return False

    sign = best(many(lambda: vantrel.sign_skill(source, private)), repeat)
    verify = best(many(lambda: vantrel.verify_skill(source, signature, public)), repeat)
    psign = best(many(peer_sign), repeat)
    pverify = best(many(peer_verify), repeat)
    print(f"\n== signing vs cryptography (time ratio ours/peer; goal at most 1.2x; ours also hashes "
          f"the skill)\n  sign_skill {sign / psign:5.2f}x   verify_skill {verify / pverify:5.2f}x")


def thread_speedup(repeat):
    kwo = [p.read_text(encoding="utf-8") for p in sorted((ROOT / "examples").glob("*.kwo"))]
    big = [document(256 * 1024, seed=s) for s in range(4)]
    html = [p.read_text(encoding="utf-8") for p in sorted((CORPUS / "html").glob("*.html"))]
    jobs = [(vantrel.compile, (t, "html")) for t in big + kwo]
    jobs += [(vantrel.scan, (t,)) for t in big + kwo]
    jobs += [(vantrel.import_html, (t,)) for t in html]
    work = jobs * 4

    def run(threads):
        with ThreadPoolExecutor(threads) as pool:
            list(pool.map(lambda job: job[0](*job[1]), work))

    cores = os.cpu_count()
    one = best(lambda: run(1), repeat)
    eight = best(lambda: run(8), repeat)
    print(f"\n== threads: compile, scan, import_html on different documents\n"
          f"  cores {cores}   8 threads vs 1: {one / eight:4.2f}x speed-up "
          f"({one / eight / min(8, cores):4.2f} of the thread count; goal 0.6; the machine is shared)")


# The child reads the document from a file, so that building it leaves no higher
# peak than the one parse makes.
PEAK_CHILD = """
import resource, sys
import vantrel
src = open(sys.argv[1], encoding="utf-8").read()
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
out = vantrel.parse(src)
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(len(src.encode()), len(out.encode()), base, peak)
"""


def peak_memory(mb):
    with tempfile.TemporaryDirectory() as tmp:
        path = pathlib.Path(tmp) / "doc.kwo"
        path.write_text(document(mb * 1024 * 1024), encoding="utf-8")
        out = subprocess.run([sys.executable, "-c", PEAK_CHILD, str(path)],
                             capture_output=True, text=True, check=True).stdout.split()
    src, ir, base, peak = (int(x) for x in out)
    grown = (peak - base) * 1024
    print(f"\n== peak memory of parse on {src / 2**20:.1f} MB: the process grew {grown / 2**20:.1f} MB "
          f"(output {ir / 2**20:.1f} MB);\n  (input + growth) / (input + output) = "
          f"{(grown + src) / (src + ir):4.2f}x (goal 1.3x)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mb", type=int, default=10, help="size of the generated document")
    parser.add_argument("--repeat", type=int, default=5, help="runs per timing; the best counts")
    args = parser.parse_args()
    markdown_ratios(args.mb, args.repeat)
    json_ratio(args.mb, args.repeat)
    signing_ratios(args.repeat)
    thread_speedup(max(2, args.repeat // 2))
    peak_memory(args.mb)


if __name__ == "__main__":
    main()
