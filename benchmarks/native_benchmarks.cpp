// Native microbenchmarks (Google Benchmark): instant set-up, the IAU 1980
// nutation series in its fast and term-by-term forms, Julian-date
// conversion and the frame chain.  Each iteration works on a fresh instant
// drawn from a fixed table of times, so no result can be carried over;
// BM_linspace builds a whole sequence per iteration, as Python's linspace.

#include <benchmark/benchmark.h>
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#define TEMPYX_HAVE_GETRUSAGE 1
#endif

#include <cstddef>
#include <random>
#include <vector>

#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/nutation.hpp"
#include "tempyx/frames/nutation_kernel.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/platform/math.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/julian_date.hpp"
#include "tempyx/time/sequences.hpp"

namespace {

using tempyx::DateTime;
using tempyx::DateTimeArray;
constexpr std::size_t INPUT_COUNT = 4096;

// Julian centuries of TT within the Earth-orientation table (1992-2023).
const std::vector<double>& centuries() {
  static const std::vector<double> values = [] {
    std::mt19937_64 engine(1980);
    std::uniform_real_distribution<double> uniform(-0.076, 0.239);
    std::vector<double> v(INPUT_COUNT);
    for (double& x : v) x = uniform(engine);
    return v;
  }();
  return values;
}

// UTC Julian dates over 2020.
const std::vector<double>& julian_dates() {
  static const std::vector<double> values = [] {
    std::mt19937_64 engine(2020);
    std::uniform_real_distribution<double> uniform(2458849.5, 2459215.5);
    std::vector<double> v(INPUT_COUNT);
    for (double& x : v) x = uniform(engine);
    return v;
  }();
  return values;
}

void BM_nutation_fast(benchmark::State& state) {
  const std::vector<double>& ts = centuries();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tempyx::nutation_iau1980(ts[i]));
    i = (i + 1) % INPUT_COUNT;
  }
}
BENCHMARK(BM_nutation_fast);

// The form that CPUs without AVX2 run (the kernel on the portable sines).
void BM_nutation_fast_portable(benchmark::State& state) {
  const std::vector<double>& ts = centuries();
  std::size_t i = 0;
  for (auto _ : state) {
    tempyx::NutationTerms terms;
    tempyx::nutation_terms_of<double, tempyx::platform::PortableSines>(
        ts[i], tempyx::cube_as_pow(ts[i]), terms);
    benchmark::DoNotOptimize(terms);
    i = (i + 1) % INPUT_COUNT;
  }
}
BENCHMARK(BM_nutation_fast_portable);

// The series for four instants at once, as the batch set-up evaluates it
// (one instant per vector lane); timed per instant.
constexpr int B = tempyx::platform::LANES;

// The portable form of nutation_iau1980_terms_batch.
void nutation_batch_portable(const double (&t)[B], const double (&t3)[B],
                             tempyx::NutationTerms (&terms)[B]) {
  tempyx::platform::Lanes4 t_lanes;
  tempyx::platform::Lanes4 t3_lanes;
  for (int j = 0; j < B; ++j) {
    t_lanes[j] = t[j];
    t3_lanes[j] = t3[j];
  }
  tempyx::NutationTermsOf<tempyx::platform::Lanes4> lanes;
  tempyx::nutation_terms_of<tempyx::platform::Lanes4, tempyx::platform::PortableSines>(
      t_lanes, t3_lanes, lanes);
  for (int j = 0; j < B; ++j) {
    terms[j] = {lanes.delta_psi[j], lanes.delta_epsilon[j], lanes.omega[j], lanes.sin_omega[j]};
  }
}

template <void (*Batch)(const double (&)[B], const double (&)[B], tempyx::NutationTerms (&)[B])>
void BM_nutation_batch(benchmark::State& state) {
  const std::vector<double>& ts = centuries();
  std::size_t i = 0;
  for (auto _ : state) {
    double t[B];
    double t3[B];
    for (int j = 0; j < B; ++j) {
      t[j] = ts[(i + j) % INPUT_COUNT];
      t3[j] = t[j] * t[j] * t[j];
    }
    tempyx::NutationTerms terms[B];
    Batch(t, t3, terms);
    benchmark::DoNotOptimize(terms);
    i = (i + B) % INPUT_COUNT;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * B);
}
BENCHMARK(BM_nutation_batch<tempyx::nutation_iau1980_terms_batch>)->Name("BM_nutation_batch");
BENCHMARK(BM_nutation_batch<nutation_batch_portable>)->Name("BM_nutation_batch_portable");

// The library's own sine and cosine, twenty angles per call (the five
// arguments of four instants); timed per angle.
void BM_sin_cos_portable(benchmark::State& state) {
  constexpr int COUNT = 20;
  const std::vector<double>& ts = centuries();
  std::size_t i = 0;
  for (auto _ : state) {
    double x[COUNT];
    for (int j = 0; j < COUNT; ++j) x[j] = 8000.0 * ts[(i + j) % INPUT_COUNT];
    double s[COUNT];
    double c[COUNT];
    tempyx::platform::sin_cos_portable(x, s, c, COUNT);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
    i = (i + COUNT) % INPUT_COUNT;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * COUNT);
}
BENCHMARK(BM_sin_cos_portable);

void BM_nutation_direct(benchmark::State& state) {
  const std::vector<double>& ts = centuries();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tempyx::nutation_iau1980_direct(ts[i]));
    i = (i + 1) % INPUT_COUNT;
  }
}
BENCHMARK(BM_nutation_direct);

// The constructor runs setup once: carries, Julian dates, leap seconds,
// Earth orientation, obliquity, GMST, nutation and GAST.
void BM_setup(benchmark::State& state) {
  std::mt19937_64 engine(7);
  std::vector<DateTime> instants;
  for (std::size_t k = 0; k < INPUT_COUNT; ++k) {
    instants.emplace_back(2000 + static_cast<int>(engine() % 23),
                          1 + static_cast<int>(engine() % 12), 1 + static_cast<int>(engine() % 28),
                          static_cast<int>(engine() % 24), static_cast<int>(engine() % 60),
                          static_cast<int>(engine() % 60), static_cast<int>(engine() % 1000000000));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    DateTime t = instants[i];
    t.setup();
    benchmark::DoNotOptimize(t);
    i = (i + 1) % INPUT_COUNT;
  }
}
BENCHMARK(BM_setup);

// Julian date to calendar fields, then the full set-up of the instant.
void BM_jd_to_datetime(benchmark::State& state) {
  const std::vector<double>& jds = julian_dates();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tempyx::jd_to_datetime(jds[i]));
    i = (i + 1) % INPUT_COUNT;
  }
}
BENCHMARK(BM_jd_to_datetime);

// The whole frame chain of an instant already set up.
void BM_itrf_to_j2000(benchmark::State& state) {
  std::vector<DateTime> instants;
  for (double jd : julian_dates()) instants.push_back(tempyx::jd_to_datetime(jd));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(instants[i].itrf_to_j2000());
    i = (i + 1) % INPUT_COUNT;
  }
}
BENCHMARK(BM_itrf_to_j2000);

// Julian date to the seven calendar fields alone, without the set-up.
void BM_calendar_fields(benchmark::State& state) {
  const std::vector<double>& jds = julian_dates();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tempyx::calendar_fields_of_julian_date(jds[i]));
    i = (i + 1) % INPUT_COUNT;
  }
}
BENCHMARK(BM_calendar_fields);

// Minor page faults of the process so far; 0 where the system has no
// getrusage (Windows), where the counter below then reads 0.
long minor_page_faults() {
#ifdef TEMPYX_HAVE_GETRUSAGE
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
#else
  return 0;
#endif
}

// A whole sequence of 10^6 instants over 2020, as linspace builds it for
// Python: fresh storage (its page faults included), then per instant the
// Julian date, the calendar fields and the set-up.  The array is freed
// outside the timing.  Counters: instants per call and minor page faults
// per instant.
void BM_linspace(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const DateTime first(2020, 1, 1, 0, 0, 0, 0);
  const DateTime last(2021, 1, 1, 0, 0, 0, 0);
  long faults = 0;
  for (auto _ : state) {
    const long before = minor_page_faults();
    DateTimeArray instants = tempyx::datetime_linspace(first, last, n);
    faults += minor_page_faults() - before;
    benchmark::DoNotOptimize(instants);
    state.PauseTiming();
    std::vector<DateTime>().swap(instants.datetimes);
    state.ResumeTiming();
  }
  state.counters["instants"] = static_cast<double>(n);
  state.counters["faults_per_instant"] = static_cast<double>(faults) /
                                         static_cast<double>(state.iterations()) /
                                         static_cast<double>(n);
}
BENCHMARK(BM_linspace)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
