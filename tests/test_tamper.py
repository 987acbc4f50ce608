"""Every change an agent would see breaks a full-form signature; the legacy content
hash misses titles, attributes, moved text and every non-skill child."""
import pytest

from tamper_cases import CASES, run_cases
from test_cli import KWO


@pytest.fixture(scope="module")
def table(tmp_path_factory):
    return run_cases(KWO, tmp_path_factory.mktemp("tamper"))


def test_unchanged_skills_verify_in_both_forms(tmp_path):
    # The identity change: what the table compares against.
    identity = [type(c)(c.change, c.where, lambda x: x, True) for c in CASES[:1] + CASES[-1:]]
    for _, full, legacy in run_cases(KWO, tmp_path, identity):
        assert (full, legacy) == ("valid", "valid")


@pytest.mark.parametrize("index", range(len(CASES)),
                         ids=[f"{c.where}: {c.change}" for c in CASES])
def test_full_form_catches_what_legacy_misses(table, index):
    case, full, legacy = table[index]
    assert full == "INVALID"
    assert legacy == ("valid" if case.legacy_still_valid else "INVALID")
