#!/usr/bin/env python3
"""Dumps the outputs of the module and of the `kwo` tool over the corpus and the
examples into a folder, one file per input and operation, so that two builds can be
compared with `diff -r`.

Use (from the project root):
    scripts/compare_outputs.py OUT_DIR [--build DIR]
DIR holds the module and the kwo binary (a `scripts/dev-build.sh NAME` folder); without
it the installed module and the kwo on PATH are used. Typical before/after check:
    scripts/dev-build.sh before   # on the old commit
    scripts/compare_outputs.py /tmp/out-before --build build/dev-before
    scripts/dev-build.sh after    # on the new commit
    scripts/compare_outputs.py /tmp/out-after --build build/dev-after
    diff -r /tmp/out-before /tmp/out-after && echo identical
"""
import argparse
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
CORPUS = ROOT.parent / "shared" / "corpus"
FORMATS = ["html", "markdown", "md", "lml", "lml-compact", "lml-conservative", "lml-moderate",
           "lml-aggressive", "json"]
# A throwaway Ed25519 key (32 zero bytes as seed): signatures are deterministic.
SEED = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="
SEED_PUBLIC = "O2onvM62pC1io6jQKm8Nc2UyFXcd4kOmOsBIoYtZ2ik="  # its public key


def inputs():
    files = sorted(p for p in (ROOT / "examples").rglob("*") if p.is_file())
    if CORPUS.is_dir():
        files += sorted(p for p in CORPUS.rglob("*") if p.is_file() and p.name != "README.md")
    return files


def label(path):
    rel = path.relative_to(ROOT.parent) if path.is_relative_to(ROOT.parent) else path
    return str(rel).replace("/", "__")


def outcome(fn, *args):
    try:
        value = fn(*args)
    except Exception as e:  # the message is part of what is compared
        return f"{type(e).__name__}: {e}"
    return value if isinstance(value, str) else repr(value)


def module_operations(v):
    ops = {f"compile-{f}": (lambda s, f=f: v.compile(s, f)) for f in FORMATS}
    ops.update({
        "parse": v.parse,
        "lint": v.lint,
        "scan": v.scan,
        "infer": v.infer,
        "infer-0.9": lambda s: v.infer(s, 0.9),
        "hash_skill": v.hash_skill,
        "export_skill_md": v.export_skill_md,
        "sign_skill": lambda s: v.sign_skill(s, SEED),
        "verify_skill": lambda s: v.verify_skill(s, "AAAA", SEED),
        "migrate_syntax": v.migrate_syntax,
        "import_markdown": v.import_markdown,
        "import_html": v.import_html,
        "import_html-strip": lambda s: v.import_html(s, True),
        "clean_html": v.clean_html,
        "import_skill_md": v.import_skill_md,
        "render-json-bad": lambda s: v.render(s, "html"),
        "render-unknown": lambda s: v.compile(s, "nope"),
    })
    return ops


def dump_module(out, files):
    import vantrel as v
    ops = module_operations(v)
    for path in files:
        source = path.read_text(encoding="utf-8", errors="replace")
        base = out / "module" / label(path)
        base.mkdir(parents=True, exist_ok=True)
        for name, fn in ops.items():
            (base / name).write_text(outcome(fn, source), encoding="utf-8")
        try:
            ir = v.parse(source)
        except ValueError:
            continue
        for f in FORMATS:
            (base / f"render-{f}").write_text(outcome(v.render, ir, f), encoding="utf-8")


def run_cli(kwo, args, tmp):
    """Exit code, stdout and stderr, the scratch folder's path replaced by TMP."""
    r = subprocess.run([kwo, *args], capture_output=True, cwd=ROOT)
    text = f"exit {r.returncode}\n--- stdout\n".encode() + r.stdout + b"\n--- stderr\n" + r.stderr
    return text.replace(str(tmp).encode(), b"TMP")


def dump_cli(out, kwo, tmp):
    cli = out / "cli"
    cli.mkdir(parents=True, exist_ok=True)
    ex = "examples"
    key = tmp / "seed.key"
    key.write_text(SEED + "\n")
    commands = {f"compile-{f}": ["compile", "--to", f, ex] for f in FORMATS}
    commands.update({
        "compile-unknown": ["compile", "--to", "nope", ex],
        "parse": ["parse", ex],
        "lint": ["lint", ex], "lint-json": ["lint", "--json", ex], "lint-sarif": ["lint", "--sarif", ex],
        "scan": ["scan", ex], "scan-json": ["scan", "--json", ex], "scan-sarif": ["scan", "--sarif", ex],
        "scan-fail-none": ["scan", "--fail-on", "none", ex],
        "scan-fail-bad": ["scan", "--fail-on", "bogus", ex],
        "infer": ["infer", ex], "infer-0.9": ["infer", "--min-confidence", "0.9", ex],
        "hash": ["hash", ex], "hash-one": ["hash", f"{ex}/deploy-service.kwo"],
        "export-skill-md": ["export-skill-md", ex],
        "sign": ["sign", "--key", str(key), ex],
        "sign-bad-key": ["sign", "--key", str(tmp / "bad.key"), ex],
        "help": ["--help"], "version": ["--version"], "none": [], "unknown": ["frobnicate"],
    })
    (tmp / "bad.key").write_text("not-a-key\n")
    for c in ["parse", "compile", "render", "lint", "scan", "infer", "hash", "keygen", "sign",
              "verify", "export-skill-md", "import", "migrate-syntax"]:
        commands[f"help-{c}"] = [c, "--help"]
    if CORPUS.is_dir():
        corpus = pathlib.Path(os.path.relpath(CORPUS, ROOT))  # outputs name it the same anywhere
        for kind in ["markdown", "html", "skill-md"]:
            commands[f"import-{kind}"] = ["import", str(corpus / kind)]
        commands["import-html-strip"] = ["import", "--strip-chrome", str(corpus / "html")]
        commands["import-guess-fail"] = ["import", str(corpus / "README.md")]
        for kind in ["markdown", "html", "skill-md"]:  # what each --from walks for
            commands[f"import-from-{kind}"] = ["import", "--from", kind, str(corpus / "skill-md")]
        commands["import-from-bad"] = ["import", "--from", "pdf", str(corpus / "README.md")]
    for name, args in commands.items():
        (cli / name).write_bytes(run_cli(kwo, args, tmp))
    # render: JSON IR files made by parse, good and bad.
    irs = tmp / "ir"
    irs.mkdir(exist_ok=True)
    subprocess.run([kwo, "parse", "-o", str(irs), ex], cwd=ROOT, check=True)
    (irs / "broken.json").write_text("{not json")
    for f in FORMATS:
        (cli / f"render-{f}").write_bytes(run_cli(kwo, ["render", "--to", f, str(irs)], tmp))
    # migrate --check over the examples (changes nothing) and a v1 file on stdin.
    (cli / "migrate-check").write_bytes(run_cli(kwo, ["migrate-syntax", "--check", ex], tmp))
    # verify: a real signature and a wrong one.
    pub = tmp / "seed.pub"
    sig_file = tmp / "deploy.sig"
    subprocess.run([kwo, "sign", "--key", str(key), "-o", str(sig_file), f"{ex}/deploy-service.kwo"],
                   cwd=ROOT, check=True)
    pub.write_text(SEED_PUBLIC + "\n")
    (cli / "verify").write_bytes(run_cli(kwo, ["verify", "--signature", str(sig_file), "--key", str(pub),
                                               f"{ex}/deploy-service.kwo"], tmp))
    (cli / "verify-other").write_bytes(run_cli(kwo, ["verify", "--signature", str(sig_file), "--key",
                                                     str(pub), f"{ex}/incident-response.kwo"], tmp))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out", type=pathlib.Path)
    ap.add_argument("--build", type=pathlib.Path, help="folder holding the module and kwo")
    a = ap.parse_args()
    if a.build:
        sys.path.insert(0, str(a.build.resolve()))
        kwo = str((a.build / "kwo").resolve())
    else:
        kwo = shutil.which("kwo") or str(pathlib.Path(sys.executable).parent / "kwo")
    if a.out.exists():
        shutil.rmtree(a.out)
    a.out.mkdir(parents=True)
    files = inputs()
    dump_module(a.out, files)
    tmp = a.out / ".tmp"
    tmp.mkdir()
    dump_cli(a.out, kwo, tmp)
    shutil.rmtree(tmp)
    digest = hashlib.sha256()
    count = 0
    for p in sorted(a.out.rglob("*")):
        if p.is_file():
            digest.update(str(p.relative_to(a.out)).encode() + b"\0" + p.read_bytes())
            count += 1
    print(f"{len(files)} inputs, {count} output files, digest {digest.hexdigest()[:16]}")


if __name__ == "__main__":
    main()
