"""Runs a test's script in a child interpreter, where a crash, an abort or a
hang cannot take the test run down with it; tells whether this process runs
under AddressSanitizer (make sanitize), on Linux, or under an emulator."""

import os
import subprocess
import sys
import textwrap

import pytest

ON_LINUX = sys.platform.startswith("linux")

# The emulator this interpreter runs under, as its launcher says (the aarch64
# root's python3.13-qemu sets TEMPYX_EMULATOR=qemu-aarch64), or "".
EMULATOR = os.environ.get("TEMPYX_EMULATOR", "")
# Hypothesis examples per test there (conftest.py).
EMULATED_EXAMPLES = 20


def linux_only(what):
    """Skips a test or module elsewhere than Linux, where `what` is not there."""
    return pytest.mark.skipif(not ON_LINUX, reason=f"needs Linux: {what}")


def not_under_emulation(why):
    """Skips a test under an emulator (TEMPYX_EMULATOR), for the reason `why`;
    it runs everywhere else."""
    return pytest.mark.skipif(bool(EMULATOR), reason=f"under {EMULATOR}: {why}")


def run_child(source, timeout=120, prelude=""):
    """Runs prelude + source (dedented) with this interpreter; asserts a zero
    exit status and returns what the child printed."""
    proc = subprocess.run(
        [sys.executable, "-c", prelude + textwrap.dedent(source)],
        capture_output=True,
        text=True,
        timeout=timeout,
        check=False,
    )
    assert proc.returncode == 0, f"child exited with {proc.returncode}:\n{proc.stderr[-4000:]}"
    return proc.stdout


def child_statuses(source, runs, timeout=120):
    """Runs source (dedented) in `runs` child interpreters at once; returns
    each child's exit status with the end of what it wrote to stderr."""
    children = [
        subprocess.Popen(
            [sys.executable, "-c", textwrap.dedent(source)],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            text=True,
        )
        for _ in range(runs)
    ]
    results = []
    for child in children:
        _, err = child.communicate(timeout=timeout)
        results.append((child.returncode, err[-2000:]))
    return results


def under_asan():
    """Whether AddressSanitizer's runtime is loaded into this process."""
    if not ON_LINUX:
        return False
    with open("/proc/self/maps") as maps:
        return "libasan" in maps.read()
