"""The module object and its binding contract: names, docstrings, signatures,
argument binding and conversion messages, format dispatch and error classes."""
import importlib
import inspect
import subprocess
import sys
import textwrap

import pytest

import vantrel

NAMES = [
    "parse", "migrate_syntax", "import_markdown", "import_html", "import_skill_md",
    "export_skill_md", "compile", "render", "lint", "scan", "infer", "clean_html",
    "hash_skill", "generate_keypair", "sign_skill", "verify_skill",
]

SIGNATURES = {
    "parse": "(source)",
    "migrate_syntax": "(source)",
    "import_markdown": "(source)",
    "import_html": "(source, strip_chrome=False)",
    "import_skill_md": "(source)",
    "export_skill_md": "(source)",
    "compile": "(source, format)",
    "render": "(json_ir, format)",
    "lint": "(source)",
    "scan": "(source)",
    "infer": "(source, min_confidence=0.5)",
    "clean_html": "(source)",
    "hash_skill": "(source)",
    "generate_keypair": "()",
    "sign_skill": "(source, private_key_b64)",
    "verify_skill": "(source, signature_b64, public_key_b64)",
}

MODULE_DOC = "\n".join([
    "Vantrel Python module \u2014 quality layer for Agent Skills.",
    "",
    "Functions:",
    "  parse(source)                   -> JSON IR",
    "  import_markdown(source)         -> JSON IR",
    "  import_html(source, strip=False)-> JSON IR",
    "  import_skill_md(source)         -> skill JSON",
    "  export_skill_md(source)         -> Markdown",
    "  compile(source, format)         -> formatted output",
    "  lint(source)                    -> JSON[] (10 checks)",
    "  scan(source)                    -> JSON[] (OWASP AST10 security checks)",
    "  infer(source, min_confidence)   -> enriched JSON IR",
    "  clean_html(source)              -> cleaned JSON IR",
    "  hash_skill(source)              -> SHA-256 hex",
    "  generate_keypair()              -> (private, public) base64",
    "  sign_skill(source, privkey)     -> signature base64",
    "  verify_skill(source, sig, pub)  -> bool",
])

LEGACY = (
    "Parse error: [ParseError { message: \"legacy v1 syntax (@end) is no longer supported; "
    "run 'kwo migrate-syntax <path>' to convert to v2\", span: Span { start: 0, end: 0 } }]"
)


def test_module_object():
    assert vantrel.__name__ == "vantrel"
    assert vantrel.__doc__ == MODULE_DOC
    assert vantrel.__all__ == NAMES
    for name in NAMES:
        func = getattr(vantrel, name)
        assert func.__module__ == "vantrel"
        assert str(inspect.signature(func)) == SIGNATURES[name]


@pytest.mark.parametrize("name, doc", [
    ("parse", "Parse an KWO document and return JSON IR."),
    ("migrate_syntax",
     "Migrate legacy KWO v1 syntax (`@end`) to v2 (`@/name`).\nIdempotent on v2 input."),
    ("compile",
     'Compile an KWO document to a target format.\n'
     'Formats: "html", "markdown", "lml", "lml-aggressive", "lml-compact",\n'
     '         "lml-conservative", "lml-moderate", "json"'),
    ("clean_html",
     "Clean HTML by stripping chrome (nav, header, footer, scripts, styles)\n"
     "and importing to KWO JSON IR. Equivalent to `kwo import --strip-chrome`."),
    ("generate_keypair",
     "Generate an Ed25519 keypair. Returns (private_key_base64, public_key_base64)."),
    ("verify_skill", "Verify a skill's Ed25519 signature. Returns True if valid."),
])
def test_docstrings(name, doc):
    assert getattr(vantrel, name).__doc__ == doc


@pytest.mark.parametrize("call, message", [
    (lambda: vantrel.parse(), "parse() missing 1 required positional argument: 'source'"),
    (lambda: vantrel.render(),
     "render() missing 2 required positional arguments: 'json_ir' and 'format'"),
    (lambda: vantrel.verify_skill(),
     "verify_skill() missing 3 required positional arguments: "
     "'source', 'signature_b64', and 'public_key_b64'"),
    (lambda: vantrel.compile(format="html"),
     "compile() missing 1 required positional argument: 'source'"),
    (lambda: vantrel.parse("a", "b"), "parse() takes 1 positional arguments but 2 were given"),
    (lambda: vantrel.render("a", "b", "c", "d"),
     "render() takes 2 positional arguments but 4 were given"),
    (lambda: vantrel.infer("a", 1, 2),
     "infer() takes from 1 to 2 positional arguments but 3 were given"),
    (lambda: vantrel.import_html("a", True, 3),
     "import_html() takes from 1 to 2 positional arguments but 3 were given"),
    (lambda: vantrel.parse(text="x"), "parse() got an unexpected keyword argument 'text'"),
    (lambda: vantrel.parse("x", source="y"),
     "parse() got multiple values for argument 'source'"),
    (lambda: vantrel.parse(123),
     "argument 'source': 'int' object cannot be converted to 'PyString'"),
    (lambda: vantrel.compile("x", None),
     "argument 'format': 'NoneType' object cannot be converted to 'PyString'"),
    (lambda: vantrel.sign_skill("x", b"key"),
     "argument 'private_key_b64': 'bytes' object cannot be converted to 'PyString'"),
    (lambda: vantrel.import_html("x", 1),
     "argument 'strip_chrome': 'int' object cannot be converted to 'PyBool'"),
    (lambda: vantrel.import_html("x", strip_chrome=None),
     "argument 'strip_chrome': 'NoneType' object cannot be converted to 'PyBool'"),
    (lambda: vantrel.infer("x", "0.5"),
     "argument 'min_confidence': must be real number, not str"),
    # conversion runs in parameter order: the first failing argument is reported
    (lambda: vantrel.compile(1, 2),
     "argument 'source': 'int' object cannot be converted to 'PyString'"),
])
def test_binding_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


def test_generate_keypair_takes_no_arguments():
    with pytest.raises(TypeError):
        vantrel.generate_keypair(1)


def test_arguments_by_keyword_and_subclass():
    class Source(str):
        pass

    src = "#title: T\n\nHello *world*"
    assert vantrel.parse(source=Source(src)) == vantrel.parse(src)
    assert vantrel.compile(format="md", source=src) == vantrel.compile(src, "markdown")


def test_min_confidence_conversion():
    class Half:
        def __float__(self):
            return 0.5

    src = "The results show that 9 of 10 runs passed."
    expected = vantrel.infer(src)
    assert vantrel.infer(src, 0.5) == expected
    assert vantrel.infer(src, min_confidence=0.5) == expected
    assert vantrel.infer(src, Half()) == expected
    vantrel.infer(src, 1)  # an int is taken as a float


def test_strip_chrome_only_takes_bool():
    page = "<html><body><nav>menu</nav><article><p>Text</p></article></body></html>"
    assert vantrel.import_html(page, True) == vantrel.clean_html(page)
    assert vantrel.import_html(page, strip_chrome=False) == vantrel.import_html(page)


def test_lone_surrogate_raises_the_interpreters_error():
    with pytest.raises(UnicodeEncodeError):
        vantrel.parse("a\ud800b")


@pytest.mark.parametrize("fmt", ["HTML", "Markdown", "text", "", "json "])
def test_unknown_format(fmt):
    with pytest.raises(ValueError) as info:
        vantrel.compile("Hello", fmt)
    assert str(info.value) == f"Unknown format: {fmt}"
    with pytest.raises(ValueError) as info:
        vantrel.render(vantrel.parse("Hello"), fmt)
    assert str(info.value) == f"Unknown format: {fmt}"


def test_error_precedence():
    legacy = "@skill: x\n@end\n"
    with pytest.raises(ValueError) as info:
        vantrel.compile(legacy, "nope")
    assert str(info.value) == LEGACY
    with pytest.raises(ValueError) as info:
        vantrel.render("{}", "nope")
    assert str(info.value).startswith("Invalid JSON IR: missing field `metadata`")
    assert vantrel.migrate_syntax(legacy) == "@skill: x\n@/skill\n"


@pytest.mark.parametrize("func", [
    lambda s: vantrel.parse(s), lambda s: vantrel.lint(s), lambda s: vantrel.scan(s),
    lambda s: vantrel.infer(s), lambda s: vantrel.hash_skill(s),
    lambda s: vantrel.export_skill_md(s), lambda s: vantrel.sign_skill(s, "x"),
    lambda s: vantrel.verify_skill(s, "x", "y"),
])
def test_legacy_source_is_a_parse_error_everywhere(func):
    with pytest.raises(ValueError) as info:
        func("text\n  @end  \n")
    assert str(info.value) == LEGACY


@pytest.mark.parametrize("source", [
    "",
    "@step: not a skill",
    "@scenario: s\n@skill: nested\n@/skill\n@/scenario",
])
def test_no_skill_block(source):
    for func in (vantrel.hash_skill, vantrel.export_skill_md):
        with pytest.raises(ValueError, match="^No @skill block found$"):
            func(source)
    # the skill block is looked for before any key is read
    with pytest.raises(ValueError, match="^No @skill block found$"):
        vantrel.sign_skill(source, "not base64!")


def test_empty_document_everywhere():
    assert vantrel.parse("") == '{\n  "metadata": {},\n  "blocks": []\n}'
    assert vantrel.compile("", "html").startswith("<!DOCTYPE html>")
    assert vantrel.lint("").startswith("[")


def test_internal_failure_class():
    cls = vantrel.InternalFailure
    assert issubclass(cls, BaseException) and not issubclass(cls, Exception)


def test_reimport_returns_the_same_module():
    first = sys.modules.pop("vantrel")
    try:
        again = importlib.import_module("vantrel")
        assert again is first
    finally:
        sys.modules["vantrel"] = first


def test_sub_interpreter_is_refused():
    code = textwrap.dedent("""
        import vantrel
        import _xxsubinterpreters as interpreters
        sub = interpreters.create()
        try:
            interpreters.run_string(sub, "import vantrel")
        except Exception as exc:
            print("refused:", type(exc).__name__, exc)
        else:
            print("loaded")
    """)
    if sys.version_info < (3, 8) or sys.version_info >= (3, 13):
        pytest.skip("this interpreter has no _xxsubinterpreters")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         env=None, check=True).stdout
    assert out.startswith("refused:")
    assert "ImportError" in out
