"""Hypothesis under an emulator (TEMPYX_EMULATOR, set by the aarch64 root's
python3.13-qemu): fewer examples, no deadline and no speed health check,
since every call runs many times slower there; the values checked are the
same.

TEMPYX_TEST_SHARD=K/N keeps every Nth collected test from the Kth (0-based),
so that N processes share one run: the emulated suite runs as two, one per
CPU."""

import os

from child import EMULATED_EXAMPLES, EMULATOR
from hypothesis import HealthCheck, settings

if EMULATOR:
    settings.register_profile(
        "emulated",
        max_examples=EMULATED_EXAMPLES,
        deadline=None,
        suppress_health_check=[HealthCheck.too_slow],
    )
    settings.load_profile("emulated")


def pytest_collection_modifyitems(config, items):
    shard = os.environ.get("TEMPYX_TEST_SHARD")
    if not shard:
        return
    k, n = (int(part) for part in shard.split("/"))
    if not 0 <= k < n:
        raise ValueError(f"TEMPYX_TEST_SHARD={shard}: K must be in 0..N-1")
    kept = items[k::n]
    config.hook.pytest_deselected(items=[item for i, item in enumerate(items) if i % n != k])
    items[:] = kept
