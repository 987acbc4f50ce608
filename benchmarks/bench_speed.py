"""Speed ratios against peers, side by side in one run, on the same inputs.

Prints ratios (ours / peer as throughput, or time ratios where said):
- compile(src, "html") and parse vs cmarkgfm's Markdown-to-HTML of the same content
  (compile(src, "markdown")), on ASCII text and on text with about 1 % non-ASCII words;
- render(ir, "json") vs orjson loads + dumps(indent 2) of the same IR, and vs yyjson
  (PyPI) reading and writing it pretty with two spaces;
- our JSON writer alone (benchmarks/json_writer_bench.cpp, built with
  -DVANTREL_BENCHMARKS=ON; --writer-bench names it) vs yyjson's pretty writer on a
  document it read before, after checking that both write identical bytes;
- sign_skill / verify_skill vs cryptography decoding the Base64 key (and signature)
  and signing or verifying the same message, the skill's hash text;
- eight threads vs one calling compile, import_html and scan on different documents
  (cores and speed-up);
- peak memory of parse on 10 MB against input + output, in a fresh process.
Each timing is the best of --repeat runs (the machine is shared); in the Markdown and
JSON sections the runners take turns and the CPU time of the calling thread counts.

Usage: python benchmarks/bench_speed.py [--mb 10] [--repeat 5] [--writer-bench PATH]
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


def best_interleaved(runners, repeat):
    """Best CPU time of the calling thread per runner, the runners taking turns in each
    round: a neighbour's burst on a shared machine then hits all of them alike (every
    call here runs on the calling thread)."""
    times = {name: float("inf") for name in runners}
    for _ in range(repeat):
        for name, fn in runners.items():
            start = time.thread_time()
            fn()
            times[name] = min(times[name], time.thread_time() - start)
    return times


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
        page = vantrel.compile(source, "html").encode()
        t = best_interleaved({
            "peer": lambda: cmarkgfm.github_flavored_markdown_to_html(markdown),
            "compile": lambda: vantrel.compile(source, "html"),
            "parse": lambda: vantrel.parse(source),
            # What making a str from the page's UTF-8 costs (the peer's page is made so).
            "decode": lambda: page.decode("utf-8"),
        }, max(repeat, 7))
        print(f"{name:>14}: compile html {t['peer'] / t['compile']:5.2f}x   parse {t['peer'] / t['parse']:5.2f}x")
        print(f"{'':>14}  (decoding the page's UTF-8 into a str would take {t['decode'] / t['compile']:4.0%} of compile)")


def json_ratio(mb, repeat):
    ir = vantrel.parse(document(mb * 1024 * 1024))
    runners = {"ours": lambda: vantrel.render(ir, "json")}
    try:
        import orjson
        runners["orjson"] = lambda: orjson.dumps(orjson.loads(ir), option=orjson.OPT_INDENT_2)
    except ImportError:
        print("orjson not installed: skipped")
    try:
        import yyjson
        flags = yyjson.WriterFlags.PRETTY_TWO_SPACES
        runners["yyjson"] = lambda: yyjson.Document(ir).dumps(flags=flags)
    except ImportError:
        print("yyjson not installed: skipped")
    t = best_interleaved(runners, max(repeat, 7))
    if "orjson" in t:
        print(f"\n== render(ir, 'json') vs orjson loads+dumps(indent 2), {mb} MB: "
              f"{t['orjson'] / t['ours']:5.2f}x faster (goal 2x)")
    if "yyjson" in t:
        print(f"== render(ir, 'json') vs yyjson read + pretty write, {mb} MB: time ratio "
              f"ours/peer {t['ours'] / t['yyjson']:5.2f}x")


def writer_ratio(mb, repeat, program):
    """Our writer alone (a C++ program: measure, allocate, write; and one pass into a
    growing buffer) against yyjson's pretty writer on a document it read before (its
    dumps, which also makes a str)."""
    try:
        import yyjson
    except ImportError:
        print("yyjson not installed: skipped")
        return
    if not program or not pathlib.Path(program).is_file():
        print("json_writer_bench not built (-DVANTREL_BENCHMARKS=ON, --writer-bench PATH): skipped")
        return
    source = document(mb * 1024 * 1024)
    ir = vantrel.parse(source)
    doc = yyjson.Document(ir)
    flags = yyjson.WriterFlags.PRETTY_TWO_SPACES
    peer = best(lambda: doc.dumps(flags=flags), repeat)
    with tempfile.TemporaryDirectory() as tmp:
        path = pathlib.Path(tmp) / "doc.kwo"
        path.write_text(source, encoding="utf-8")
        out = pathlib.Path(tmp) / "ours.json"
        res = subprocess.run([program, str(path), str(repeat), str(out)], capture_output=True,
                             text=True, check=True).stdout.split()
        identical = out.read_bytes() == doc.dumps(flags=flags).encode()
    ours = float(res[1])
    print(f"== JSON writer alone vs yyjson pretty writer (two spaces), {int(res[0]) / 2**20:.1f} MB "
          f"of output, identical bytes: {identical}\n  time ratio ours/peer {ours / peer:5.2f}x "
          f"(goal at most 1.2x; ours: measure + allocate + write; yyjson: write + make the str)")
    if len(res) > 2:  # a program built before the one-pass timing has none
        print(f"  time ratio ours/peer {float(res[2]) / peer:5.2f}x (ours: one pass into a buffer "
              f"grown by realloc, as the module writes its str)")


def signing_ratios(repeat):
    try:
        from cryptography.exceptions import InvalidSignature
        from cryptography.hazmat.primitives.asymmetric.ed25519 import (Ed25519PrivateKey,
                                                                       Ed25519PublicKey)
    except ImportError:
        print("cryptography not installed: skipped")
        return
    source = (ROOT / "examples" / "deploy-service.kwo").read_text(encoding="utf-8")
    private, public = vantrel.generate_keypair()
    signature = vantrel.sign_skill(source, private)
    message = vantrel.hash_skill(source).encode()  # what sign_skill signs
    n = 2000

    def many(fn):
        return lambda: [fn() for _ in range(n)]

    def peer_sign():
        key = Ed25519PrivateKey.from_private_bytes(base64.b64decode(private))
        return base64.b64encode(key.sign(message)).decode()

    def peer_verify():
        key = Ed25519PublicKey.from_public_bytes(base64.b64decode(public))
        key.verify(base64.b64decode(signature), message)
        return True

    # A signature of other content: libsodium refuses it, and the refusal stands once the
    # key and R are seen to be free of what only libsodium refuses.
    other = vantrel.sign_skill(source.replace("make push", "make push-all", 1), private)

    def peer_refuse():
        key = Ed25519PublicKey.from_public_bytes(base64.b64decode(public))
        try:
            key.verify(base64.b64decode(other), message)
        except InvalidSignature:
            return False
        return True

    assert peer_sign() == signature and peer_verify() and not peer_refuse()
    assert vantrel.verify_skill(source, other, public) is False
    sign = best(many(lambda: vantrel.sign_skill(source, private)), repeat)
    verify = best(many(lambda: vantrel.verify_skill(source, signature, public)), repeat)
    refuse = best(many(lambda: vantrel.verify_skill(source, other, public)), repeat)
    hashing = best(many(lambda: vantrel.hash_skill(source)), repeat)
    psign = best(many(peer_sign), repeat)
    pverify = best(many(peer_verify), repeat)
    prefuse = best(many(peer_refuse), repeat)
    print(f"\n== signing vs cryptography (time ratio ours/peer; goal at most 1.2x)\n"
          f"  per call, ours: parse the skill, hash it, decode the Base64 key (and signature),\n"
          f"  sign or verify the hash text, encode the signature; peer: decode the Base64 key (and\n"
          f"  signature), load the key, sign or verify the same hash text, encode the signature\n"
          f"  sign_skill {sign / psign:5.2f}x   verify_skill {verify / pverify:5.2f}x   "
          f"(parse + hash alone: {hashing / psign:4.2f}x of the peer's sign)\n"
          f"  verify_skill of a signature that does not match: {refuse / prefuse:5.2f}x")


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


# A fresh process: its peak is reset once the document is read, so that only what
# parse holds at once counts: the input str, the tree, the output str.
PEAK_CHILD = """
import sys
import vantrel

def status(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1]) * 1024

base = status("VmRSS:")
src = open(sys.argv[1], encoding="utf-8").read()
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")  # the high-water mark starts again from the current size
out = vantrel.parse(src)
peak = status("VmHWM:")
print(len(src.encode()), len(out.encode()), peak - base)
"""


def peak_memory(mb):
    if not pathlib.Path("/proc/self/clear_refs").exists():
        print("\n== peak memory: needs Linux /proc: skipped")
        return
    with tempfile.TemporaryDirectory() as tmp:
        path = pathlib.Path(tmp) / "doc.kwo"
        path.write_text(document(mb * 1024 * 1024), encoding="utf-8")
        out = subprocess.run([sys.executable, "-c", PEAK_CHILD, str(path)],
                             capture_output=True, text=True, check=True).stdout.split()
    src, ir, peak = (int(x) for x in out)
    print(f"\n== peak memory of parse in a fresh process: input {src / 2**20:.1f} MB, output "
          f"{ir / 2**20:.1f} MB, peak above the process before reading {peak / 2**20:.1f} MB\n"
          f"  peak / (input + output) = {peak / (src + ir):4.2f}x (goal 1.3x)")


SECTIONS = ["markdown", "json", "writer", "signing", "threads", "peak"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mb", type=int, default=10, help="size of the generated document")
    parser.add_argument("--repeat", type=int, default=5, help="runs per timing; the best counts")
    parser.add_argument("--writer-bench", help="the json_writer_bench program",
                        default=next((str(p) for p in sorted(ROOT.glob("build/*/json_writer_bench"))),
                                     None))
    parser.add_argument("--only", nargs="+", choices=sorted(SECTIONS), help="run these sections only")
    args = parser.parse_args()
    runs = {
        "markdown": lambda: markdown_ratios(args.mb, args.repeat),
        "json": lambda: json_ratio(args.mb, args.repeat),
        "writer": lambda: writer_ratio(args.mb, args.repeat, args.writer_bench),
        "signing": lambda: signing_ratios(args.repeat),
        "threads": lambda: thread_speedup(max(2, args.repeat // 2)),
        "peak": lambda: peak_memory(args.mb),
    }
    for name in SECTIONS:
        if not args.only or name in args.only:
            runs[name]()


if __name__ == "__main__":
    main()
