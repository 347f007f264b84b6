"""The cost of work a (GAST for 10**6 instants) by stage, per instant: the
build (``linspace``) with its minor page faults, the list of floats
(``gast()`` on the built array), freeing the list and the array, and the
whole; the native microbenchmarks split the build further
(benchmarks/report.py).  Run by benchmarks/compare_erfa.py in a fresh
process.
"""

import gc
import time

from libraries import N_GAST
from timing import bounds, timed


def stages():
    """Work a by stage, per run: build, list of floats, freeing the list and
    the array, whole; minor faults."""
    import resource

    import tempyx

    a, b = bounds(tempyx)
    tempyx.linspace(a, b, 1000).gast()
    n = N_GAST

    def faults():
        return resource.getrusage(resource.RUSAGE_SELF).ru_minflt

    gc.collect()
    gc.disable()
    f0 = faults()
    t0 = time.perf_counter()
    arr = tempyx.linspace(a, b, n)
    t1 = time.perf_counter()
    f1 = faults()
    values = arr.gast()
    t2 = time.perf_counter()
    del values
    t3 = time.perf_counter()
    del arr
    t4 = time.perf_counter()
    gc.enable()
    whole = timed(lambda: tempyx.linspace(a, b, n).gast(), 1)[0]
    return {
        "n": n,
        "build_seconds": t1 - t0,
        "build_minor_faults": f1 - f0,
        "list_seconds": t2 - t1,
        "free_list_seconds": t3 - t2,
        "free_array_seconds": t4 - t3,
        "whole_seconds": whole,
    }


CHILDREN = {"stages": stages}
