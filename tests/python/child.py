"""Runs a test's script in a child interpreter, where a crash, an abort or a
hang cannot take the test run down with it; tells whether this process runs
under AddressSanitizer (make sanitize), on Linux, or under an emulator."""

import os
import signal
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


def _sigint_as_default():
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def _child_signals():
    """A child's start with SIGINT at its default disposition, so that Python
    there raises KeyboardInterrupt on it: a test run started in the background
    by a shell without job control ignores SIGINT, which children would
    inherit (every Ctrl-C test would then see its interrupt lost)."""
    ignored = signal.getsignal(signal.SIGINT) is signal.SIG_IGN
    return {"preexec_fn": _sigint_as_default} if ignored else {}


def run_child(source, timeout=120, prelude=""):
    """Runs prelude + source (dedented) with this interpreter; asserts a zero
    exit status and returns what the child printed."""
    proc = subprocess.run(
        [sys.executable, "-c", prelude + textwrap.dedent(source)],
        capture_output=True,
        text=True,
        timeout=timeout,
        check=False,
        **_child_signals(),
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
            **_child_signals(),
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
