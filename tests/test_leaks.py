"""A million calls over all sixteen functions, error paths included, leave resident
memory flat: after the first hundred thousand calls it may not grow by more than 5%."""
import gc
import os

import pytest

import leak_workload


def resident_bytes():
    with open("/proc/self/statm") as statm:
        pages = int(statm.read().split()[1])
    return pages * os.sysconf("SC_PAGE_SIZE")


@pytest.mark.huge
def test_a_million_calls_leave_resident_memory_flat():
    ok, failing = leak_workload._calls()
    raised = leak_workload.run(100_000)
    gc.collect()
    after_warm_up = resident_bytes()
    raised += leak_workload.run(900_000)
    gc.collect()
    after_million = resident_bytes()
    print(f"resident memory: {after_warm_up / 2**20:.1f} MiB after 100,000 calls, "
          f"{after_million / 2**20:.1f} MiB after 1,000,000")
    cycle = len(ok) + len(failing)
    # every error path raised each time round (the cycle restarts in the second run)
    expected = sum(len(failing) * (n // cycle) + max(0, n % cycle - len(ok))
                   for n in (100_000, 900_000))
    assert raised == expected
    assert after_million <= after_warm_up * 1.05
