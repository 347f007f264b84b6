#include "tempyx/util/stopwatch.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <locale>
#include <sstream>

namespace tempyx {

namespace {

// Start point in steady_clock nanosecond ticks. Constant-initialised, so it is zero before any
// code runs; atomic so that tic() and toc() on different threads do not race.
std::atomic<std::int64_t> tic_start{0};

std::int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void tic() { tic_start.store(steady_now_ns(), std::memory_order_relaxed); }

double toc(bool print) {
  const std::int64_t ticks = steady_now_ns() - tic_start.load(std::memory_order_relaxed);
  const double elapsed = static_cast<double>(ticks) / 1e9;
  if (print) {
    std::cout << format_elapsed(elapsed) << std::endl;
  }
  return elapsed;
}

std::string format_elapsed(double seconds) {
  std::ostringstream line;
  line.imbue(std::locale::classic());
  line << "Time elapsed: ";
  if (seconds < 0.001) {
    line << seconds * 1e6 << " us";
  } else if (seconds < 1.0) {
    line << seconds * 1e3 << " ms";
  } else {
    line << seconds << " s";
  }
  return line.str();
}

}  // namespace tempyx
