"""The vantrel-stubs package: its signatures match the module, and mypy uses it."""
import ast
import inspect
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import vantrel

ROOT = Path(__file__).resolve().parent.parent
STUB = ROOT / "stubs" / "vantrel-stubs" / "__init__.pyi"
DATA = Path(__file__).resolve().parent / "data"


def stub_functions():
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    return {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}


def stub_all():
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    for node in tree.body:
        if isinstance(node, ast.Assign) and node.targets[0].id == "__all__":
            return [elt.value for elt in node.value.elts]
    return None


# Every function of the module: the sixteen of __all__ and those added beside them.
FUNCTIONS = sorted(name for name, value in vars(vantrel).items()
                   if inspect.isbuiltin(value) and not name.startswith("_"))


def test_stub_lists_the_module_functions_in_order():
    assert stub_all() == list(vantrel.__all__)
    assert sorted(stub_functions()) == FUNCTIONS
    assert set(vantrel.__all__) < set(FUNCTIONS)


@pytest.mark.parametrize("name", FUNCTIONS)
def test_stub_parameters_match_the_text_signature(name):
    runtime = inspect.signature(getattr(vantrel, name))
    node = stub_functions()[name]
    params = node.args.args
    defaults = [None] * (len(params) - len(node.args.defaults)) + [
        ast.literal_eval(d) for d in node.args.defaults
    ]
    stub = [(p.arg, d) for p, d in zip(params, defaults)]
    expected = [
        (p.name, None if p.default is inspect.Parameter.empty else p.default)
        for p in runtime.parameters.values()
    ]
    assert stub == expected


def run_mypy(tmp_path, program):
    # mypy finds a stub-only package as NAME-stubs in a folder on the search path.
    site = tmp_path / "site"
    shutil.copytree(STUB.parent, site / "vantrel-stubs")
    env = dict(os.environ, PYTHONPATH=str(site), MYPY_CACHE_DIR=str(tmp_path / "cache"))
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", str(DATA / program)],
        capture_output=True, text=True, env=env, cwd=tmp_path,
    )


def test_typed_usage_passes_mypy_strict(tmp_path):
    result = run_mypy(tmp_path, "typed_usage.py")
    assert result.returncode == 0, result.stdout + result.stderr


def test_mypy_reports_each_misuse(tmp_path):
    result = run_mypy(tmp_path, "typed_misuse.py")
    lines = (DATA / "typed_misuse.py").read_text(encoding="utf-8").splitlines()
    marked = {i + 1 for i, line in enumerate(lines) if line.endswith("# error")}
    reported = {
        int(line.split(":")[1]) for line in result.stdout.splitlines() if ": error:" in line
    }
    assert result.returncode == 1
    assert reported == marked, result.stdout
