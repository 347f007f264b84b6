"""LeakSanitizer check of the extension module: nothing allocated inside tempyx leaks per call.

Run by `make sanitize` with the AddressSanitizer build of the module first on PYTHONPATH and
gcc's ASan runtime preloaded.  It runs the round of calls of tests/python/test_leaks.py and the
re-entrant constructions of tests/python/test_reentrant_init.py FEW and then MANY times, each in
a child interpreter with LeakSanitizer on, and sums what LeakSanitizer reports unfreed at exit
from allocation stacks that pass through the extension module.

CPython leaves much memory unfreed at exit, and so does the module's one-time set-up (class
registration, pybind11's internals, NumPy's import on the first matrix); both are the same
whatever the number of rounds, so the two sums must be equal.  A leak in any call would make
the second larger.  Stacks are unwound with the slow unwinder, since CPython is built without
frame pointers and the fast one stops inside the interpreter before reaching the module.
"""

import itertools
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

FEW, MANY = 20, 200
TESTS = Path(__file__).resolve().parent.parent / "python"

CHILD = """
import sys
assert "libasan" in open("/proc/self/maps").read(), "not running under AddressSanitizer"
sys.path.insert(0, {tests!r})
import tempyx
import test_leaks
import test_reentrant_init
reentrant = {{}}
exec(test_reentrant_init.SETUP, reentrant)
for i in range(int(sys.argv[1])):
    test_leaks.one_round(i)
    reentrant["reentrant_round"]()
print("module", tempyx.__file__)
print("rounds done")
"""

RECORD = re.compile(r"^(?:Direct|Indirect) leak of (\d+) byte\(s\) in (\d+) object", re.MULTILINE)


def leaked_in_module(rounds, marker=None):
    """(bytes, objects, module path) LeakSanitizer reports unfreed from allocations whose stack
    names marker, by default the module's file name."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=64"
    proc = subprocess.run(
        [sys.executable, "-c", CHILD.format(tests=str(TESTS)), str(rounds)],
        env=env,
        capture_output=True,
        text=True,
        check=False,
        timeout=600,
    )
    if "rounds done" not in proc.stdout:
        sys.exit(f"leak-check child with {rounds} rounds failed:\n{proc.stdout}\n{proc.stderr}")
    module = proc.stdout.split("module ", 1)[1].split()[0]
    name = marker or Path(module).name
    total_bytes = total_objects = 0
    starts = [m.start() for m in RECORD.finditer(proc.stderr)] + [len(proc.stderr)]
    for begin, end in itertools.pairwise(starts):
        record = proc.stderr[begin:end]
        if name in record:
            m = RECORD.match(record)
            total_bytes += int(m.group(1))
            total_objects += int(m.group(2))
    return total_bytes, total_objects, module


def main():
    with ThreadPoolExecutor(max_workers=2) as pool:
        few, many = pool.map(leaked_in_module, (FEW, MANY))
    print(f"module under test: {few[2]}")
    print(f"unfreed at exit from allocations inside the module, after {FEW} rounds: "
          f"{few[0]} bytes in {few[1]} objects; after {MANY} rounds: {many[0]} bytes in "
          f"{many[1]} objects")  # fmt: skip
    if many[:2] != few[:2]:
        sys.exit("LeakSanitizer: allocations made inside tempyx leak per call")
    print("no leak per call")


if __name__ == "__main__":
    main()
