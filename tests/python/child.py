"""Runs a test's script in a child interpreter, where a crash, an abort or a
hang cannot take the test run down with it; tells whether this process runs
under AddressSanitizer (make sanitize)."""

import subprocess
import sys
import textwrap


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
    with open("/proc/self/maps") as maps:
        return "libasan" in maps.read()
