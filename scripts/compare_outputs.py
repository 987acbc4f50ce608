#!/usr/bin/env python3
"""Dumps every output of a build over the corpus and the examples, for a before/after diff.

Use:
    scripts/compare_outputs.py BUILD_DIR OUT_DIR     # BUILD_DIR holds the module and kwo
    diff -r OUT_BEFORE OUT_AFTER                     # must print nothing

For each input file: compile in every format, lint, scan, infer, hash_skill, export_skill_md,
migrate_syntax and parse of the text as KWO source; the import of the file by its kind
(Markdown, SKILL.md, HTML with and without chrome, JSON IR rendered) rendered in every
format; and the CLI's lint and scan reports (text, JSON, SARIF).
A failure is dumped as its exception class and message.
"""
import hashlib
import importlib.util
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FORMATS = ["html", "markdown", "md", "lml", "lml-compact", "lml-conservative",
           "lml-moderate", "lml-aggressive", "json"]


def load_module(build: pathlib.Path):
    so = next(build.glob("vantrel*.so"))
    spec = importlib.util.spec_from_file_location("vantrel", so)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def inputs():
    for folder in (ROOT.parent / "shared" / "corpus", ROOT / "examples", ROOT / "tests" / "data"):
        yield from sorted(p for p in folder.rglob("*") if p.is_file())


def nested_sources():
    """Nested KWO past and around every depth limit, which the corpus never reaches."""
    names = ["skill", "scenario", "step", "verify", "artifact_skill", "example"]
    for levels in (3, 40, 200, 255, 256, 257, 300, 600):
        body = "Run `make` with **bold *and [link](https://e.x)* here**.\n"
        yield f"quotes-{levels}", "> " * levels + body
        yield f"lists-{levels}", "\n".join("  " * i + "- item *x*" for i in range(min(levels, 300)))
        yield f"quote-lists-{levels}", "> - " * levels + body
        yield f"list-quotes-{levels}", "- > " * levels + body
        yield f"strong-{levels}", "**a *b " * levels + "c" + "* d**" * levels + "\n"
        opening = "".join(f"@{names[i % 6]}[name=n{i}, order={i}]: level {i}\n{body}" for i in range(levels))
        closing = "".join(f"@/{names[i % 6]}\n" for i in reversed(range(levels)))
        skill = "#title: Deep\n\n" + opening + "> > quoted\n- a\n  - b\n" + closing
        yield f"containers-{levels}", skill
        yield f"quoted-containers-{levels}", "@skill[name=q]: Q\n" + "> " * 3 + "x\n" + skill + "@/skill\n"


def outcome(call, *args):
    try:
        result = call(*args)
    except BaseException as error:  # noqa: BLE001 - the failure itself is the output
        return f"!{type(error).__name__}: {error}"
    return result if isinstance(result, str) else repr(result)


def analyses(v, source, key, out):
    for fmt in FORMATS:
        out[f"{key}.compile.{fmt}"] = outcome(v.compile, source, fmt)
    out[f"{key}.lint"] = outcome(v.lint, source)
    out[f"{key}.scan"] = outcome(v.scan, source)
    out[f"{key}.infer"] = outcome(v.infer, source)
    out[f"{key}.infer0"] = outcome(v.infer, source, 0.0)
    out[f"{key}.hash"] = outcome(v.hash_skill, source)
    out[f"{key}.export"] = outcome(v.export_skill_md, source)


def imports(v, path, text, out):
    name = path.name.lower()
    if name.endswith(".md"):
        out["import.markdown"] = outcome(v.import_markdown, text)
        out["import.skill_md"] = outcome(v.import_skill_md, text)
    elif name.endswith((".html", ".htm")):
        out["import.html"] = outcome(v.import_html, text)
        out["import.html_strip"] = outcome(v.import_html, text, True)
        out["clean_html"] = outcome(v.clean_html, text)
    elif name.endswith(".json"):
        out["import.json"] = text
    for key in [k for k in out if k.startswith("import.")]:
        ir = out[key]
        if ir.startswith("!"):
            continue
        for fmt in FORMATS:
            out[f"{key}.render.{fmt}"] = outcome(v.render, ir, fmt)


def cli(kwo, path, out):
    for command in ("lint", "scan"):
        for flag in ([], ["--json"], ["--sarif"]):
            run = subprocess.run([str(kwo), command, *flag, str(path)], capture_output=True)
            out[f"cli.{command}{''.join(flag)}"] = (
                f"rc={run.returncode}\n{run.stdout.decode(errors='replace')}"
                f"\n--stderr--\n{run.stderr.decode(errors='replace')}")


def main():
    build, target = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2])
    v = load_module(build)
    target.mkdir(parents=True, exist_ok=True)
    for path in inputs():
        text = path.read_bytes().decode("utf-8", errors="replace")
        out = {"parse": outcome(v.parse, text), "migrate": outcome(v.migrate_syntax, text)}
        analyses(v, text, "kwo", out)
        imports(v, path, text, out)
        cli(build / "kwo", path, out)
        rel = path.relative_to(ROOT.parent) if ROOT.parent in path.parents else path
        tag = hashlib.sha1(str(rel).encode()).hexdigest()[:8]
        folder = target / f"{path.name}.{tag}"
        folder.mkdir(exist_ok=True)
        for key, value in out.items():
            (folder / key).write_text(value, encoding="utf-8", errors="surrogatepass")
    for name, text in nested_sources():
        out = {"parse": outcome(v.parse, text)}
        analyses(v, text, "kwo", out)
        out["import.json"] = out["parse"]
        imports(v, pathlib.Path("x.json"), out["parse"], out)
        folder = target / f"nested.{name}"
        folder.mkdir(exist_ok=True)
        for key, value in out.items():
            (folder / key).write_text(value, encoding="utf-8", errors="surrogatepass")
    print(f"wrote {target}")


if __name__ == "__main__":
    main()
