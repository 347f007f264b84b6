"""Hypothesis under an emulator (TEMPYX_EMULATOR, set by the aarch64 root's
python3.13-qemu): fewer examples, no deadline and no speed health check,
since every call runs many times slower there; the values checked are the
same."""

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
