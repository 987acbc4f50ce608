"""Cost of the full canonical form beside the legacy content hash, on skills of 1, 10
and 50 MB, with a floor beside them: SHA-256 of the source bytes and an Ed25519
signature by `cryptography` (what a tool that signs the file's bytes does; it reads
no structure). Every call parses the source first, as the module does.

Usage: python benchmarks/bench_skill_signing.py [MB ...]
"""
import hashlib
import sys
import time

from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey

import vantrel

UNIT = ("@step[id=s, order=1]: Build the **image**\nRun `make` and see [docs](https://e.x) "
        "and ![d](a.png).\n- a list item\n| a | b |\n\n")


def skill_of(megabytes):
    body = UNIT * (megabytes * 1_000_000 // len(UNIT) + 1)
    return "@skill[name=big, version=1]: Big\nIntro.\n" + body + "@/skill\n"


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def main():
    sizes = [int(a) for a in sys.argv[1:]] or [1, 10, 50]
    private, public = vantrel.generate_keypair()
    key = Ed25519PrivateKey.generate()
    print(f"{'MB':>4} {'operation':38} {'seconds':>8} {'MB/s':>8}")
    for mb in sizes:
        source = skill_of(mb)
        size = len(source.encode()) / 1e6
        signature = vantrel.sign_skill_full(source, private)
        rows = [
            ("parse (shared by all below)", lambda: vantrel.parse(source)),
            ("hash_skill (legacy)", lambda: vantrel.hash_skill(source)),
            ("hash_skill_full", lambda: vantrel.hash_skill_full(source)),
            ("sign_skill_full", lambda: vantrel.sign_skill_full(source, private)),
            ("verify_skill_full", lambda: vantrel.verify_skill_full(source, signature, public)),
            ("floor: sha256 + cryptography Ed25519",
             lambda: key.sign(hashlib.sha256(source.encode()).digest())),
        ]
        for label, call in rows:
            seconds = min(timed(call) for _ in range(3))
            print(f"{mb:4} {label:38} {seconds:8.3f} {size / seconds:8.0f}", flush=True)


if __name__ == "__main__":
    main()
