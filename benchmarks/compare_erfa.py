"""tempyx against pyerfa, astropy and skyfield on the same work, tempyx on two
threads, Ctrl-C during a batch, the cost per stage and the native
microbenchmarks; writes every timing to a JSON file that benchmarks/report.py
renders as markdown.

Each measurement is a child: a function of one of the MODULES below, which
returns a JSON-able dict and runs in a fresh process (``compare_erfa.py
--child NAME``).  The repeats are interleaved: each round runs every child
once, so that a change of load on the machine reaches every library alike.

libraries.py: works a (GAST for 10**6 instants) and b (ITRF -> J2000 for
   10**5 instants) with tempyx, pyerfa, astropy and skyfield, and the largest
   differences between their results (not timed).
lock.py: the interpreter lock, signals and waits: two threads, Ctrl-C
   during a batch, other threads' waits during each batch entry, a batch
   beside busy threads, and the same on a deliberately loaded machine.
stages.py: the cost of work a by stage.
workflows.py: whole workflows through NumPy against pyerfa (datetime64
   stamps to J2000 vectors at 10**5 and 10**6 instants; the ISS day, sgp4
   states from TEME to ITRF), tempyx's NumPy entries at 10**6 instants
   against the sequences and lists, and ISO 8601 texts against NumPy's parser.

The native microbenchmarks (Google Benchmark, repetitions randomly
interleaved, every repetition kept) come from the executable given with
--native.

portable: works a and b of tempyx again, with the module of a portable
   build (TEMPYX_PORTABLE: no CPU dispatch, vector library or vector
   extension, the path of aarch64, macOS and MSVC builds) installed in the
   directory given with --portable, in the same rounds.

One more measurement: a module in benchmarks/ whose CHILDREN maps each
child's name to a function of no arguments that times its work (timing.py
has the span of the works and the timer) and returns a JSON-able dict; its
name added to MODULES below, which sets the children's order in a round; and
a function of benchmarks/report.py that renders the rounds (a list of those
dicts, compare["children"][name]) as a table, named in its SECTIONS.

Usage: compare_erfa.py [--repeats R] [--native PATH] [--portable SITE] [--json OUT]
       [--only NAME,...]
"""

import argparse
import importlib
import json
import os
import platform
import subprocess
import sys
import time
from pathlib import Path

import libraries

# The modules whose children a round runs, in this order.
MODULES = ["libraries", "lock", "stages", "workflows"]


def children():
    """Every child's function by name, module by module."""
    found = {}
    for name in MODULES:
        found.update(importlib.import_module(name).CHILDREN)
    return found


# --- the parent ------------------------------------------------------------------


# Children that run a tempyx work with the portable build's module first on
# the path: the child's name without the suffix.
PORTABLE_SUFFIX = "-portable"


def run_child(name, round_index=0, portable_site=None):
    env = {**os.environ, "TEMPYX_BENCH_ROUND": str(round_index)}
    child = name
    if name.endswith(PORTABLE_SUFFIX):
        child = name[: -len(PORTABLE_SUFFIX)]
        env["PYTHONPATH"] = os.pathsep.join(filter(None, [portable_site, env.get("PYTHONPATH")]))
        env["TEMPYX_BENCH_EXPECT_MODULE_IN"] = str(Path(portable_site).resolve())
    out = subprocess.run(
        [sys.executable, __file__, "--child", child],
        check=True,
        capture_output=True,
        text=True,
        env=env,
    )
    return json.loads(out.stdout.strip().splitlines()[-1])


def native(path, repeats):
    """Every repetition of every native benchmark: seconds per call (and the counters)."""
    out = subprocess.run(
        [
            path,
            f"--benchmark_repetitions={repeats}",
            "--benchmark_enable_random_interleaving=true",
            "--benchmark_format=json",
        ],
        check=True,
        capture_output=True,
        text=True,
    )
    runs = {}
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        entry = runs.setdefault(b["run_name"], {"seconds": []})
        entry["seconds"].append(b["real_time"] * scale[b["time_unit"]])
        for key in ("instants", "faults_per_instant"):
            if key in b:
                entry.setdefault(key, []).append(b[key])
    return runs


def machine():
    def read(cmd):
        try:
            return subprocess.run(cmd, capture_output=True, text=True, check=False).stdout.strip()
        except OSError:
            return ""

    versions = {"python": platform.python_version()}
    for module in ("numpy", "erfa", "astropy", "skyfield", "astropy_iers_data"):
        try:
            versions[module] = __import__(module).__version__
        except ImportError:
            pass
    model = [
        line.split(":", 1)[1].strip()
        for line in read(["lscpu"]).splitlines()
        if line.startswith("Model name")
    ]
    root = Path(__file__).resolve().parents[1]
    return {
        "cpu": model[0] if model else platform.processor(),
        "cpu_count": os.cpu_count(),
        "kernel": platform.release(),
        "versions": versions,
        "commit": read(["git", "-C", str(root), "rev-parse", "--short", "HEAD"]),
        "dirty": bool(read(["git", "-C", str(root), "status", "--porcelain", "--untracked=no"])),
        "load_average_start": os.getloadavg(),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--native", help="path of the native benchmark executable")
    parser.add_argument("--json", help="write every timing to this file")
    parser.add_argument("--portable", help="directory holding a portable build's tempyx module")
    parser.add_argument(
        "--only", help="comma-separated subset of " + ",".join(children()) + " (default all)"
    )
    parser.add_argument("--child", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        expected = os.environ.get("TEMPYX_BENCH_EXPECT_MODULE_IN")
        if expected:
            import tempyx

            if not str(Path(tempyx.__file__).resolve()).startswith(expected):
                raise SystemExit(f"tempyx came from {tempyx.__file__}, not from {expected}")
        print(json.dumps(children()[args.child]()))
        return

    names = args.only.split(",") if args.only else list(children())
    if args.portable:
        names += [w + PORTABLE_SUFFIX for w in libraries.PORTABLE_WORKS if w in names]
    summary = {"repeats": args.repeats, "machine": machine(), "started": time.time()}
    # Each round runs every child once, each in a fresh process, so that a
    # change of load on the machine reaches every library alike.
    rounds = {name: [] for name in names}
    for r in range(args.repeats):
        for name in names:
            rounds[name].append(run_child(name, r, args.portable))
            print(f"round {r + 1}/{args.repeats}: {name}", file=sys.stderr, flush=True)
    summary["children"] = rounds
    if args.native:
        summary["native"] = native(args.native, args.repeats)
    summary["agreement"] = libraries.agreement()
    summary["machine"]["load_average_end"] = os.getloadavg()
    summary["seconds_total"] = time.time() - summary["started"]
    text = json.dumps(summary, indent=1)
    if args.json:
        Path(args.json).parent.mkdir(parents=True, exist_ok=True)
        Path(args.json).write_text(text)
    else:
        print(text)


if __name__ == "__main__":
    os.environ.setdefault("PYTHONHASHSEED", "0")
    main()
