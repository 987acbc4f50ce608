"""Any vantrel operation over a Dask bag or dataframe: millions of pages or skills
on a laptop's cores or on a cluster.

Every record gets an ``output`` and an ``error``: a record that fails (bad input, a
wrong key) keeps the error's text and leaves ``output`` empty, and the job goes on.

    import dask.bag as db
    import vantrel_dask as vd

    texts = db.from_sequence(["@section\\nHello\\n@/section\\n"])
    vd.map_bag(texts, "compile", "html").compute()
    # [{'output': '<section>...', 'error': None}]

    vd.map_jsonl("in/*.jsonl", "out/*.jsonl", "import_html", field="html")
    vd.map_parquet("pages.parquet", "ir.parquet", "clean_html", column="html")
    vd.map_bag(vd.read_files(paths), "scan", field="text")

Operations are the module's functions by name ("parse", "compile", "import_html",
"scan", "sign_skill", ...); further arguments follow the text as in the module. The
module releases the interpreter lock while it works, so threaded Dask workers use
every core too.
"""
import json

import vantrel

# The operations whose output is a truth value rather than text.
_TRUTH_OPERATIONS = ("verify_skill", "verify_skill_full")

__all__ = ["apply", "map_bag", "map_frame", "read_files", "map_jsonl", "map_parquet"]


def _function(operation):
    fn = getattr(vantrel, operation, None) if isinstance(operation, str) else operation
    if not callable(fn) or (isinstance(operation, str) and operation.startswith("_")):
        raise ValueError(f"unknown vantrel operation: {operation!r}")
    return fn


def apply(operation, text, *args, **kwargs):
    """One record: {"output": result, "error": None}, or {"output": None, "error": "Kind: message"}."""
    try:
        return {"output": _function(operation)(text, *args, **kwargs), "error": None}
    except (Exception, vantrel.InternalFailure) as e:  # noqa: B902 - errors are data here
        return {"output": None, "error": f"{type(e).__name__}: {e}"}


def _record(item, operation, field, args, kwargs):
    if field is None:
        return apply(operation, item, *args, **kwargs)
    if item.get("error"):  # a file that could not be read stays as it was
        return {**item, "output": None}
    return {**item, **apply(operation, item.get(field), *args, **kwargs)}


def map_bag(bag, operation, *args, field=None, **kwargs):
    """Maps an operation over a bag of texts, or of dicts holding the text under `field`;
    dict records keep their other keys."""
    _function(operation)
    return bag.map(_record, operation, field, args, kwargs)


def _frame_part(part, operation, column, args, kwargs):
    results = [apply(operation, text, *args, **kwargs) for text in part[column]]
    part = part.copy()
    part["output"] = [r["output"] for r in results]
    part["error"] = [r["error"] for r in results]
    return part


def map_frame(frame, operation, *args, column="text", **kwargs):
    """Maps an operation over a column of a Dask dataframe; adds "output" and "error"."""
    _function(operation)
    meta = frame._meta.assign(output=None, error=None).astype({"output": object, "error": object})
    return frame.map_partitions(_frame_part, operation, column, args, kwargs, meta=meta)


def _read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return {"path": str(path), "text": f.read(), "error": None}
    except (OSError, UnicodeDecodeError) as e:
        return {"path": str(path), "text": None, "error": f"{type(e).__name__}: {e}"}


def read_files(paths, npartitions=None):
    """A bag of {"path", "text", "error"} records, one per file (UTF-8)."""
    import dask.bag as db

    paths = [str(p) for p in paths]
    return db.from_sequence(paths, npartitions=npartitions).map(_read)


def map_jsonl(source, target, operation, *args, field="text", **kwargs):
    """JSON Lines in (a path or glob), JSON Lines out (a path with "*", one file per
    partition): every record gains "output" and "error". Returns the written paths."""
    import dask.bag as db

    records = db.read_text(source).filter(str.strip).map(json.loads)
    return map_bag(records, operation, *args, field=field, **kwargs).map(json.dumps).to_textfiles(target)


def map_parquet(source, target, operation, *args, column="text", **kwargs):
    """Parquet in, Parquet out (a folder): the rows gain "output" and "error" columns."""
    import dask.dataframe as dd

    frame = map_frame(dd.read_parquet(source), operation, *args, column=column, **kwargs)
    # One Arrow type per column: the verifiers answer True or False, the rest text.
    output = "boolean" if operation in _TRUTH_OPERATIONS else "string"
    frame = frame.astype({"output": output, "error": "string"})
    frame.to_parquet(target, write_index=False)
