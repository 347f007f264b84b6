// libFuzzer target for the native core: instants from arbitrary calendar
// fields, Julian dates from arbitrary doubles, calendar arithmetic, the two
// instant sequences, the instant array, the batch builders (from fields,
// datetime64 ticks and two-part Julian dates) and the numeric helpers.
//
// Every operation either returns or throws one of the exceptions the library
// documents (std::overflow_error, std::invalid_argument, std::length_error,
// std::out_of_range, std::bad_alloc); anything else, or a broken invariant,
// aborts.  Built with AddressSanitizer and UndefinedBehaviorSanitizer, so
// memory errors and undefined behaviour abort too.  Requests for more than
// kMaxCount instants (or kMaxMatrix rows) are skipped, not run, so that the
// fuzzer never spends its time filling huge arrays.

#include <fuzzer/FuzzedDataProvider.h>

#include <Eigen/Core>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tempyx/time/builders.hpp"
#include "tempyx/time/calendar.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"
#include "tempyx/time/julian_date.hpp"
#include "tempyx/time/sequences.hpp"
#include "tempyx/time/text.hpp"
#include "tempyx/time/timedelta.hpp"
#include "tempyx/util/numeric.hpp"

namespace {

using tempyx::DateTime;
using tempyx::DateTimeArray;
using tempyx::TimeDelta;
constexpr int32_t kMaxCount = 256;
constexpr int kMaxMatrix = 64;
constexpr double kSecondsPerDay = 86400.0;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_native: %s\n", what);
  std::abort();
}

void require(bool condition, const char* what) {
  if (!condition) fail(what);
}

// A double a few ulps from a half day k + 0.5 (a midnight on the Julian-date
// axis), where a day fraction lies within an ulp of 0 or 1.  k is often
// small, where Julian dates are finest and a fraction next to 1 is closest
// to it.
double near_half_day(FuzzedDataProvider& in) {
  int64_t k;
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      k = in.ConsumeIntegralInRange<int64_t>(-32, 32);
      break;
    case 1:
      k = in.ConsumeIntegralInRange<int64_t>(-4096, 4096);
      break;
    default:
      k = in.ConsumeIntegral<int32_t>();
      break;
  }
  double x = static_cast<double>(k) + 0.5;
  const int steps = in.ConsumeIntegralInRange<int>(-8, 8);
  const double towards = steps < 0 ? -HUGE_VAL : HUGE_VAL;
  for (int i = 0; i < std::abs(steps); ++i) x = std::nextafter(x, towards);
  return x;
}

// Doubles as the fuzzer hands them out: sometimes raw bit patterns (NaN,
// infinities, subnormals), sometimes numbers near the ranges the code uses,
// sometimes next-after values around a midnight.
double any_double(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: {
      const uint64_t bits = in.ConsumeIntegral<uint64_t>();
      double x;
      static_assert(sizeof x == sizeof bits);
      __builtin_memcpy(&x, &bits, sizeof x);
      return x;
    }
    case 1:
      return in.ConsumeFloatingPoint<double>();
    case 2:
      return in.ConsumeFloatingPointInRange<double>(-1e10, 1e10);
    case 3:
      return in.ConsumeFloatingPointInRange<double>(2299160.5, 5373484.5);  // 1582 to 9999
    default:
      return near_half_day(in);
  }
}

int32_t any_int32(FuzzedDataProvider& in) {
  // Mostly small fields, which reach the carries and the table look-ups;
  // sometimes anything at all, which reaches the overflow checks.
  if (in.ConsumeBool()) return in.ConsumeIntegral<int32_t>();
  return in.ConsumeIntegralInRange<int32_t>(-3000, 12000);
}

TimeDelta any_delta(FuzzedDataProvider& in) {
  TimeDelta d;
  d.years = any_int32(in);
  d.months = any_int32(in);
  d.days = any_int32(in);
  d.hours = any_int32(in);
  d.minutes = any_int32(in);
  d.seconds = any_int32(in);
  d.nanoseconds = any_int32(in);
  return d;
}

bool is_rotation(const Eigen::Matrix3d& m) {
  const double orthogonality =
      (m * m.transpose() - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff();
  return orthogonality < 1e-9 && std::abs(m.determinant() - 1) < 1e-9;
}

void exercise_frames(const DateTime& t, bool derived_from_fields) {
  const Eigen::Matrix3d matrices[] = {t.gtod_to_itrf(), t.teme_to_gtod(), t.tod_to_teme(),
                                      t.mod_to_tod(),   t.j2000_to_mod(), t.itrf_to_j2000()};
  if (!derived_from_fields) return;
  for (const Eigen::Matrix3d& m : matrices) require(is_rotation(m), "frame matrix is no rotation");
}

// An instant from seven fields; checks what setup promises about them.
DateTime make_instant(FuzzedDataProvider& in) {
  const int32_t f[7] = {any_int32(in), any_int32(in), any_int32(in), any_int32(in),
                        any_int32(in), any_int32(in), any_int32(in)};
  const DateTime t(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
  require(t.year == f[0] && t.month == f[1], "setup changed year or month");
  if (f[3] >= 0 && f[4] >= 0 && f[5] >= 0 && f[6] >= 0) {
    require(t.nanosecond < 1000000000 && t.second < 60 && t.minute < 60 && t.hour < 24,
            "a non-negative clock field was not carried");
  }
  const double derived[] = {
      t.jd_utc,        t.jd_ut1,         t.jd_tai,       t.jd_tt, t.mjd_utc,       t.mjd_ut1,
      t.mjd_tai,       t.mjd_tt,         t.centuries_tt, t.gmst,  t.gast,          t.delta_psi,
      t.delta_epsilon, t.mean_obliquity, t.px,           t.py,    t.tai_minus_utc, t.ut1_minus_utc};
  for (double x : derived) require(std::isfinite(x), "setup left a derived field not finite");
  return t;
}

// Overwrites some derived fields with arbitrary doubles, as a script may.
void scribble(FuzzedDataProvider& in, DateTime& t) {
  double* fields[] = {&t.jd_utc,    &t.gmst,          &t.gast,           &t.px,          &t.py,
                      &t.delta_psi, &t.delta_epsilon, &t.mean_obliquity, &t.centuries_tt};
  const int n = in.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < n; ++i) *fields[in.ConsumeIntegralInRange<int>(0, 8)] = any_double(in);
}

void check_array(const DateTimeArray& a, FuzzedDataProvider& in) {
  const int32_t n = a.size();
  const std::vector<double> jd = a.jd_utc();
  const std::vector<Eigen::Matrix3d> m = a.itrf_to_j2000();
  require(jd.size() == static_cast<size_t>(n) && m.size() == static_cast<size_t>(n),
          "accessor length differs from the array's");
  (void)a.px();
  (void)a.gast();
  (void)a.tai_minus_utc();
  (void)a.gtod_to_itrf();
  (void)a.j2000_to_mod();
  for (int32_t i = 0; i < n; ++i) {
    require(a[i].jd_utc == jd[i] || std::isnan(jd[i]), "accessor differs from its element");
  }
  (void)a[any_int32(in)];  // out_of_range outside -n .. n - 1
}

void fuzz_instant(FuzzedDataProvider& in) {
  DateTime t = make_instant(in);
  (void)tempyx::to_repr(t);
  exercise_frames(t, true);
  scribble(in, t);
  exercise_frames(t, false);
}

void fuzz_julian_date(FuzzedDataProvider& in) {
  const double jd = any_double(in);
  const DateTime t = tempyx::jd_to_datetime(jd);
  require(std::isfinite(jd), "jd_to_datetime accepted a Julian date that is not finite");
  require(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
              t.second < 60 && t.nanosecond >= 0 && t.nanosecond < 1000000000,
          "jd_to_datetime gave a clock field out of range");
  require(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31,
          "jd_to_datetime gave a month or day out of range");
  // The date is that of the day's noon, the whole Julian date floor(jd + 0.5),
  // whose day fraction (one half) is far from both ends.
  const DateTime noon = tempyx::jd_to_datetime(std::floor(jd + 0.5));
  require(t.year == noon.year && t.month == noon.month && t.day == noon.day,
          "jd_to_datetime gave another date than the noon of its day");
  if (jd >= 2299160.5) {  // Gregorian calendar: the fields name the same Julian date
    const double tolerance = 1e-8 + 1e-15 * std::abs(jd);
    require(std::abs(t.jd_utc - jd) <= tolerance, "jd_to_datetime does not round-trip");
  }
}

void fuzz_arithmetic(FuzzedDataProvider& in) {
  const DateTime a = make_instant(in);
  const DateTime b = make_instant(in);
  const TimeDelta d = any_delta(in);
  (void)tempyx::total_seconds(d);
  (void)tempyx::to_repr(d);
  try {
    const DateTime sum = a + d;
    (void)(sum - d);
  } catch (const std::overflow_error&) {
  }
  try {
    (void)(a - d);
  } catch (const std::overflow_error&) {
  }
  const TimeDelta difference = a - b;
  const DateTime back = b + difference;
  require(back.year == a.year && back.month == a.month && back.day == a.day &&
              back.hour == a.hour && back.minute == a.minute && back.second == a.second &&
              back.nanosecond == a.nanosecond,
          "b + (a - b) does not give a's fields");
}

void fuzz_linspace(FuzzedDataProvider& in) {
  DateTime a = make_instant(in);
  DateTime b = make_instant(in);
  if (in.ConsumeBool()) a.jd_utc = any_double(in);
  if (in.ConsumeBool()) b.jd_utc = any_double(in);
  const int32_t n = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-3, 40) : any_int32(in);
  if (n > kMaxCount) return;
  const DateTimeArray arr = tempyx::datetime_linspace(a, b, n);
  require(arr.size() == n, "linspace gave the wrong count");
  check_array(arr, in);
}

void fuzz_arange(FuzzedDataProvider& in) {
  DateTime a = make_instant(in);
  DateTime b = make_instant(in);
  if (in.ConsumeBool()) a.jd_utc = any_double(in);
  if (in.ConsumeBool()) b.jd_utc = any_double(in);
  const TimeDelta step = any_delta(in);
  const double quotient = (b.jd_utc - a.jd_utc) / (tempyx::total_seconds(step) / kSecondsPerDay);
  if (std::isfinite(quotient) && std::trunc(quotient) > kMaxCount &&
      std::trunc(quotient) <= std::numeric_limits<int32_t>::max()) {
    return;
  }
  const DateTimeArray arr = tempyx::datetime_arange(a, b, step);
  require(arr.size() == static_cast<int32_t>(std::trunc(quotient)), "arange gave the wrong count");
  check_array(arr, in);
}

void fuzz_array(FuzzedDataProvider& in) {
  std::vector<DateTime> instants;
  const int n = in.ConsumeIntegralInRange<int>(0, 6);
  for (int i = 0; i < n; ++i) {
    instants.push_back(make_instant(in));
    scribble(in, instants.back());
  }
  check_array(DateTimeArray(instants), in);
}

// A count of ticks: often near the ends of int64 or of the years an
// instant holds, often small, sometimes NaT.
int64_t any_ticks(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return in.ConsumeIntegral<int64_t>();
    case 1:
      return in.ConsumeIntegralInRange<int64_t>(-1000000, 1000000);
    case 2:
      return std::numeric_limits<int64_t>::max() - in.ConsumeIntegralInRange<int64_t>(0, 3);
    default:
      return std::numeric_limits<int64_t>::min() + in.ConsumeIntegralInRange<int64_t>(0, 3);
  }
}

// The labels of ticks and of two-part Julian dates, and the builders that
// take them, from fields, ticks and Julian dates: each element is the
// instant of its label's fields.
void fuzz_builders(FuzzedDataProvider& in) {
  const tempyx::TickUnit unit{static_cast<tempyx::TickBase>(in.ConsumeIntegralInRange<int>(0, 9)),
                              in.ConsumeBool() ? in.ConsumeIntegralInRange<int64_t>(-1, 1000)
                                               : in.ConsumeIntegral<int64_t>()};
  const int n = in.ConsumeIntegralInRange<int>(0, 8);
  std::vector<int64_t> ticks;
  std::vector<double> jd1, jd2;
  std::vector<int32_t> fields[7];
  for (int i = 0; i < n; ++i) {
    ticks.push_back(any_ticks(in));
    jd1.push_back(any_double(in));
    jd2.push_back(in.ConsumeBool() ? any_double(in) : in.ConsumeFloatingPointInRange(-1.0, 1.0));
    for (std::vector<int32_t>& f : fields) f.push_back(any_int32(in));
    tempyx::DayAndNanosecond label{};
    if (tempyx::label_of_ticks(ticks[i], unit, label)) {
      require(unit.multiple >= 1, "a label of ticks of a multiple below 1");
      require(label.nanosecond_of_day >= 0 && label.nanosecond_of_day < tempyx::NANOSECONDS_PER_DAY,
              "label_of_ticks gave a nanosecond outside the day");
    }
    const bool taken = tempyx::label_of_julian_date(jd1[i], jd2[i], label);
    const double sum = jd1[i] + jd2[i];
    require(taken == (std::isfinite(jd1[i]) && std::isfinite(jd2[i]) && std::fabs(sum) < 0x1p40),
            "label_of_julian_date refused a date it covers, or took one it does not");
    if (taken) {
      require(label.nanosecond_of_day >= 0 && label.nanosecond_of_day < tempyx::NANOSECONDS_PER_DAY,
              "label_of_julian_date gave a nanosecond outside the day");
      const double days = static_cast<double>(label.days) +
                          static_cast<double>(label.nanosecond_of_day) / 86400e9 + 2440587.5;
      require(std::fabs(days - sum) <= 1e-9 + 1e-15 * std::fabs(sum),
              "label_of_julian_date is far from the sum");
    }
  }
  const auto size = static_cast<size_t>(n);
  try {
    (void)tempyx::instants_of_ticks(ticks.data(), size, unit);
  } catch (const std::invalid_argument&) {
  }
  try {
    (void)tempyx::instants_of_julian_dates({jd1.data(), 1},
                                           {jd2.data(), in.ConsumeBool() ? 0u : 1u}, size);
  } catch (const std::invalid_argument&) {
  }
  const tempyx::FieldColumns columns{
      {fields[0].data(), 1}, {fields[1].data(), 1}, {fields[2].data(), 1}, {fields[3].data(), 1},
      {fields[4].data(), 1}, {fields[5].data(), 1}, {fields[6].data(), 1}};
  const DateTimeArray built = tempyx::instants_of_field_columns(columns, size);
  for (size_t i = 0; i < size; ++i) {
    const DateTime alone(fields[0][i], fields[1][i], fields[2][i], fields[3][i], fields[4][i],
                         fields[5][i], fields[6][i]);
    require(built.datetimes[i].jd_utc == alone.jd_utc && built.datetimes[i].gast == alone.gast,
            "a built instant differs from the instant built alone");
  }
}

void fuzz_numeric(FuzzedDataProvider& in) {
  const int n = in.ConsumeIntegralInRange<int>(-2, kMaxMatrix);
  const Eigen::MatrixXd m = in.ConsumeBool() ? tempyx::eye(n) : tempyx::ones(n);
  (void)tempyx::zeros(n);
  (void)tempyx::zeros_like(m);
  (void)tempyx::dot(m, in.ConsumeBool() ? m : tempyx::zeros(in.ConsumeIntegralInRange<int>(0, 3)));
  const double start = any_double(in);
  const double stop = any_double(in);
  const int count = in.ConsumeIntegralInRange<int>(-2, kMaxCount);
  require(tempyx::linspace(start, stop, count).size() == count, "linspace gave the wrong count");
  const double step = any_double(in);
  const double quotient = (stop - start) / step;
  if (!(std::isfinite(quotient) && quotient > kMaxCount && quotient < 2147483648.0)) {
    (void)tempyx::arange(start, stop, step);
  }
  Eigen::VectorXd v(3);
  v << start, stop, step;
  (void)tempyx::deg_to_rad(tempyx::rad_to_deg(v));
  (void)tempyx::dms_to_rad(start, stop, step);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  try {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:
        fuzz_instant(in);
        break;
      case 1:
        fuzz_julian_date(in);
        break;
      case 2:
        fuzz_arithmetic(in);
        break;
      case 3:
        fuzz_linspace(in);
        break;
      case 4:
        fuzz_arange(in);
        break;
      case 5:
        fuzz_array(in);
        break;
      case 6:
        fuzz_builders(in);
        break;
      default:
        fuzz_numeric(in);
        break;
    }
  } catch (const std::overflow_error&) {
  } catch (const std::invalid_argument&) {
  } catch (const std::length_error&) {
  } catch (const std::out_of_range&) {
  } catch (const std::bad_alloc&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_native: undocumented exception: %s\n", e.what());
    std::abort();
  } catch (...) {
    fail("non-standard exception");
  }
  return 0;
}
