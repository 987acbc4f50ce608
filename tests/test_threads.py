"""The module releases the interpreter lock around its work: many threads calling it
at once on different documents get exactly what one thread gets."""
from concurrent.futures import ThreadPoolExecutor

import pytest

import vantrel
from shared_corpus import ROOT, corpus_files, needs_corpus

THREADS = 8
ROUNDS = 3


def kwo_documents():
    return [p.read_text(encoding="utf-8") for p in sorted((ROOT / "examples").glob("*.kwo"))]


def calls():
    """(function, args) pairs over different documents and operations."""
    kwo = kwo_documents()
    html = [p.read_text(encoding="utf-8") for p in corpus_files("html", "*.html")[:6]]
    markdown = [p.read_text(encoding="utf-8") for p in corpus_files("markdown", "*.md")[:3]]
    private, public = vantrel.generate_keypair()
    jobs = []
    for text in kwo:
        jobs += [(vantrel.compile, (text, "html")), (vantrel.compile, (text, "lml")),
                 (vantrel.parse, (text,)), (vantrel.scan, (text,)), (vantrel.lint, (text,))]
        if "@skill" in text:
            signature = vantrel.sign_skill(text, private)
            jobs += [(vantrel.sign_skill, (text, private)),
                     (vantrel.verify_skill, (text, signature, public))]
    jobs += [(vantrel.import_html, (text,)) for text in html]
    jobs += [(vantrel.clean_html, (text,)) for text in html]
    jobs += [(vantrel.import_markdown, (text,)) for text in markdown]
    jobs += [(vantrel.extract, (text,)) for text in html]
    jobs += [(vantrel.audit, (text,)) for text in kwo] + [(vantrel.audit, (text, "markdown")) for text in markdown]
    jobs += [(vantrel.parse, ("@section\nunclosed",)), (vantrel.compile, ("x", "nope"))]
    # The legacy error after many blocks, and results wider than their argument (written
    # twice: into the str as they come, then measured).
    jobs += [(vantrel.parse, ("Words.\n\n" * 4000 + "@skill a\n@end\n",)),
             (vantrel.import_markdown, ("Words.\n\n" * 4000 + "&euro;",))]
    # Results large enough to be written into their str with the lock released, in
    # every str kind.
    large = ["\n\n".join(f"Paragraph {i} with {w}." for i in range(3000))
             for w in ("plain", "caf\u00e9", "\u65e5\u672c", "\U0001F600")]
    jobs += [(vantrel.parse, (text,)) for text in large]
    jobs += [(vantrel.compile, (text, "html")) for text in large]
    jobs += [(vantrel.compile, ("Words.\n\n" * 4000 + "@skill a\n@end\n", "html"))]
    return jobs


def outcome(fn, args):
    try:
        return ("ok", fn(*args))
    except ValueError as e:
        return ("ValueError", str(e))


@needs_corpus
def test_threads_get_the_single_threaded_results():
    jobs = calls()
    expected = [outcome(fn, args) for fn, args in jobs]
    assert any(kind == "ValueError" for kind, _ in expected)
    work = jobs * ROUNDS
    with ThreadPoolExecutor(THREADS) as pool:
        got = list(pool.map(lambda job: outcome(*job), work))
    assert got == expected * ROUNDS


@pytest.mark.parametrize("bad", [b"bytes", None, 3])
def test_argument_errors_are_raised_before_the_lock_is_released(bad):
    with ThreadPoolExecutor(4) as pool:
        for error in pool.map(lambda _: pytest.raises(TypeError, vantrel.parse, bad), range(8)):
            assert "argument 'source'" in str(error.value)
