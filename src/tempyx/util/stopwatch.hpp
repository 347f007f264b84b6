#pragma once

// Process-wide stopwatch for native callers, read from the standard library's monotonic clock
// (std::chrono::steady_clock) in nanosecond ticks.
//
// One start point serves the whole process. It is zero at load, so until the first tic() the
// stopwatch measures from the clock's own zero point; a tic() on any thread moves it for every
// thread. Reading and moving it takes no lock.

#include <string>

namespace tempyx {

// Sets the start point to the clock's current reading.
void tic();

// Seconds elapsed since the start point, which is left in place so that later calls keep
// measuring from it. With print set, also writes format_elapsed(seconds) and an end of line to
// std::cout and flushes it; otherwise writes nothing.
double toc(bool print);

// The stopwatch line for an elapsed time in seconds, without the end of line:
// "Time elapsed: " followed by seconds * 1e6 and " us" below 0.001 s, seconds * 1e3 and " ms"
// from 0.001 s up to 1 s, or seconds and " s" from 1 s on. The number is in the default format
// of a fresh C++ stream (six significant digits, no trailing zeros), e.g. 0.25 gives
// "Time elapsed: 250 ms", whatever format flags std::cout carries.
std::string format_elapsed(double seconds);

}  // namespace tempyx
