"""The corpus of real inputs, found beside the project root as ../shared/corpus."""
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT.parent / "shared" / "corpus"

needs_corpus = pytest.mark.skipif(not CORPUS.is_dir(), reason=f"corpus not present at {CORPUS}")


def corpus_files(folder="", pattern="**/*"):
    """The files under CORPUS/folder matching the glob pattern, sorted; none without it."""
    return sorted(p for p in (CORPUS / folder).glob(pattern) if p.is_file())
