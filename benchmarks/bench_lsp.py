"""Latency of the language server over stdio on a 5,000-line KWO file. A minimal
JSON-RPC client (no protocol library, so the client's own decoding does not count)
sends each request to `kwo lsp` and times it until the answer's last byte arrives
(its decoding by the client is not counted); an edit is
timed until its diagnostics arrive. Prints median, 95th percentile and worst of the
runs per request,
and `check` alone for reference.

    .venv/bin/python benchmarks/bench_lsp.py [path/to/kwo]
"""
import itertools
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import vantrel

RUNS = 40
ROOT = Path(__file__).resolve().parents[1]

CHUNK = (
    "@section[s{n}]: Part {n}\n> Text with **stress** and @ref[b{n}].\n\n"
    "@skill[name=deploy-{n}, description=Deploys part {n}]: Deploy {n}\n"
    "Use this skill to deploy.\n@step[b{n}, order=1]: Build\nRun the build, see @ref[s{n}].\n"
    "@verify: Check\nThe health endpoint answers.\n@/skill\n\n"
    "- item one\n- item two\n\n"
)


def document(lines=5000):
    parts, count, n = ["#title: Big\n\n"], 2, 0
    while count < lines:
        parts.append(CHUNK.format(n=n))
        count += CHUNK.count("\n")
        n += 1
    return "".join(parts)


class Client:
    def __init__(self, command, env):
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        self.ids = itertools.count(1)

    def send(self, message):
        body = json.dumps({"jsonrpc": "2.0", **message}).encode()
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()

    def receive(self):
        """The next message; `arrived` is when its last byte was read, before the
        client spends time decoding it."""
        length = 0
        while (line := self.proc.stdout.readline().strip()):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        body = self.proc.stdout.read(length)
        self.arrived = time.perf_counter()
        return json.loads(body)

    def request(self, method, params):
        number = next(self.ids)
        self.send({"id": number, "method": method, "params": params})
        while True:
            message = self.receive()
            if message.get("id") == number and "method" not in message:
                return message

    def wait_for(self, method):
        while self.receive().get("method") != method:
            pass


def main(kwo):
    text = document()
    folder = Path(tempfile.mkdtemp())
    path = folder / "big.kwo"
    path.write_text(text)
    uri = path.as_uri()
    env = {**os.environ, "KWO_PYTHON": sys.executable,
           "PYTHONPATH": os.pathsep.join([str(Path(vantrel.__file__).parent), str(ROOT / "src")])}
    client = Client([kwo, "lsp"], env)
    client.request("initialize", {"processId": None, "rootUri": folder.as_uri(), "capabilities": {}})
    client.send({"method": "initialized", "params": {}})
    client.send({"method": "textDocument/didOpen", "params": {"textDocument": {
        "uri": uri, "languageId": "kwo", "version": 1, "text": text}}})
    client.wait_for("textDocument/publishDiagnostics")
    version = itertools.count(2)
    doc = {"uri": uri}
    on_ref = {"line": 3, "character": 32}

    def edit():
        v = next(version)
        client.send({"method": "textDocument/didChange", "params": {
            "textDocument": {"uri": uri, "version": v}, "contentChanges": [{"text": text + f"\nedit {v}\n"}]}})
        client.wait_for("textDocument/publishDiagnostics")

    def ask(method, **params):
        return lambda: client.request(method, {"textDocument": doc, **params})

    requests = {
        "edit -> diagnostics": edit,
        "documentSymbol": ask("textDocument/documentSymbol"),
        "definition": ask("textDocument/definition", position=on_ref),
        "references": ask("textDocument/references", position=on_ref, context={"includeDeclaration": True}),
        "hover": ask("textDocument/hover", position={"line": 5, "character": 2}),
        "completion (@ref ids)": ask("textDocument/completion", position={"line": 3, "character": 29}),
        "formatting": ask("textDocument/formatting", options={"tabSize": 2, "insertSpaces": True}),
        "codeAction": ask("textDocument/codeAction", range={"start": on_ref, "end": on_ref},
                          context={"diagnostics": []}),
    }
    print(f"kwo lsp on a {text.count(chr(10))}-line KWO file ({len(text) // 1000} kB), {RUNS} runs each;"
          " each edit makes a new version, so nothing is answered from a cache of the previous one")
    print(f"{'request':<24}{'median ms':>12}{'p95 ms':>12}{'worst ms':>12}")
    for name, call in requests.items():
        times = []
        for _ in range(RUNS):
            edit()  # a fresh version before every request
            start = time.perf_counter()
            call()
            times.append((client.arrived - start) * 1000)
        p95 = statistics.quantiles(times, n=20, method="inclusive")[18]
        print(f"{name:<24}{statistics.median(times):>12.1f}{p95:>12.1f}{max(times):>12.1f}")
    start = time.perf_counter()
    for _ in range(RUNS):
        vantrel.check(text)
    print(f"{'(vantrel.check alone)':<24}{(time.perf_counter() - start) * 1000 / RUNS:>12.1f}")
    client.request("shutdown", None)
    client.send({"method": "exit"})
    client.proc.wait(timeout=10)
    shutil.rmtree(folder)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else (shutil.which("kwo") or str(Path(sys.executable).parent / "kwo")))
