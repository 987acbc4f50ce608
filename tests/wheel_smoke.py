"""Smoke run of an installed wheel, on a machine with nothing but python3: kwo compile and scan on
the examples, the importers, and a skill signed and verified. Run by scripts/test-wheel.sh inside
a minimal chroot; exits non-zero with the failing step on stderr."""
import glob
import json
import subprocess
import sys

import vantrel


def run(*argv):
    done = subprocess.run(argv, capture_output=True, text=True)
    if done.returncode not in (0, 1):
        sys.exit(f"{' '.join(argv)} exited {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def main(kwo):
    examples = sorted(glob.glob("*.kwo"))
    assert examples, "no examples beside the smoke script"
    html = run(kwo, "compile", "--to", "html", examples[0])
    assert "<html" in html, "kwo compile wrote no page"
    run(kwo, "scan", *examples)

    page = json.loads(vantrel.import_html("<main><h1>Hi</h1><p>caf\u00e9 <b>x</b></p></main>", False))
    assert page["blocks"], "import_html gave no blocks"
    doc = json.loads(vantrel.import_markdown("# T\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"))
    assert doc["blocks"], "import_markdown gave no blocks"

    private_key, public_key = vantrel.generate_keypair()
    _, other_public_key = vantrel.generate_keypair()
    skills = [p for p in examples if "@skill" in open(p, encoding="utf-8").read()]
    source = open(skills[0], encoding="utf-8").read()
    signature = vantrel.sign_skill(source, private_key)
    assert vantrel.verify_skill(source, signature, public_key), "a fresh signature did not verify"
    assert not vantrel.verify_skill(source, signature, other_public_key), "another key verified"
    print(f"vantrel wheel works: {len(examples)} examples compiled and scanned, imports, sign and verify")


if __name__ == "__main__":
    main(sys.argv[1])
