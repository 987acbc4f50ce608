"""vantrel_dask: operations mapped over Dask bags and dataframes on a local cluster of
two worker processes, per-record errors kept as data."""
import json
import sys

import pytest

from shared_corpus import ROOT

distributed = pytest.importorskip("distributed")
db = pytest.importorskip("dask.bag")

try:
    import vantrel_dask as vd
except ImportError:  # a developer build: the package's source folder
    sys.path.append(str(ROOT / "src"))
    import vantrel_dask as vd

import vantrel

GOOD = "@section[intro]: Hello\nSome *text*.\n@/section\n"
BAD = "@section\nold style\n@end\n"  # legacy syntax: parse refuses it
TEXTS = [GOOD, BAD, "#title: T\n\nPlain words.\n"]


def expected(operation, text, *args):
    try:
        return {"output": getattr(vantrel, operation)(text, *args), "error": None}
    except ValueError as e:
        return {"output": None, "error": f"ValueError: {e}"}


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as c:
        yield c


@pytest.mark.parametrize("operation,args", [("parse", ()), ("compile", ("html",)), ("scan", ())])
def test_bag_of_texts(client, operation, args):
    bag = db.from_sequence(TEXTS, npartitions=2)
    got = vd.map_bag(bag, operation, *args).compute()
    assert got == [expected(operation, t, *args) for t in TEXTS]


def test_errors_are_data_not_failures(client):
    got = vd.map_bag(db.from_sequence([GOOD, BAD, 42]), "compile", "nope").compute()
    assert [r["output"] for r in got] == [None, None, None]
    assert got[0]["error"] == "ValueError: Unknown format: nope"
    assert got[2]["error"].startswith("TypeError: argument 'source'")


def test_files_and_json_lines(client, tmp_path):
    paths = []
    for i, text in enumerate(TEXTS):
        paths.append(tmp_path / f"doc{i}.kwo")
        paths[-1].write_text(text)
    paths.append(tmp_path / "missing.kwo")
    got = vd.map_bag(vd.read_files(paths, npartitions=2), "lint", field="text").compute()
    assert [r["path"] for r in got] == [str(p) for p in paths]
    assert [{"output": r["output"], "error": r["error"]} for r in got[:3]] == [
        expected("lint", t) for t in TEXTS]
    assert got[3]["output"] is None and got[3]["error"].startswith("FileNotFoundError")

    source = tmp_path / "in.jsonl"
    source.write_text("".join(json.dumps({"id": i, "html": f"<p>page {i}</p>"}) + "\n" for i in range(5)))
    written = vd.map_jsonl(str(source), str(tmp_path / "out" / "*.jsonl"), "import_html", field="html")
    rows = [json.loads(line) for p in sorted(written) for line in open(p)]
    assert sorted(r["id"] for r in rows) == list(range(5))
    assert all(r["output"] == vantrel.import_html(r["html"]) and r["error"] is None for r in rows)


def values(column):
    """A column's values, missing ones as None (Dask may store text as Arrow strings)."""
    return [None if column.isna().iloc[i] else v for i, v in enumerate(column)]


def test_dataframe_and_parquet(client, tmp_path):
    pd = pytest.importorskip("pandas")
    pytest.importorskip("pyarrow")
    dd = pytest.importorskip("dask.dataframe")
    frame = dd.from_pandas(pd.DataFrame({"id": range(3), "text": TEXTS}), npartitions=2)
    want = [expected("parse", t) for t in TEXTS]
    got = vd.map_frame(frame, "parse").compute()
    assert values(got["output"]) == [w["output"] for w in want]
    assert values(got["error"]) == [w["error"] for w in want]
    assert any(w["error"] for w in want)

    frame.to_parquet(tmp_path / "in.parquet", write_index=False)
    vd.map_parquet(str(tmp_path / "in.parquet"), str(tmp_path / "out.parquet"), "parse")
    out = pd.read_parquet(tmp_path / "out.parquet").sort_values("id")
    assert values(out["output"]) == [w["output"] for w in want]
    assert values(out["error"]) == [w["error"] for w in want]


def test_unknown_operation_is_refused_before_the_job():
    with pytest.raises(ValueError, match="unknown vantrel operation"):
        vd.map_bag(db.from_sequence([GOOD]), "no_such_thing")
