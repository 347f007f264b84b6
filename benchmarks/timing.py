"""What every benchmark module shares: the span of the works and the timer."""

import gc
import time


def bounds(tempyx):
    """The year of the works: 2020-01-01 to 2021-01-01, UTC."""
    return tempyx.DateTime(2020, 1, 1), tempyx.DateTime(2021, 1, 1)


def timed(run, repeats):
    """Seconds per run for `repeats` runs; results are dropped outside the timing."""
    times = []
    for _ in range(repeats):
        gc.collect()
        gc.disable()
        start = time.perf_counter()
        result = run()
        elapsed = time.perf_counter() - start
        gc.enable()
        del result
        times.append(elapsed)
    return times
