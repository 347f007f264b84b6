#include "tempyx/time/sequences.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/leap_seconds.hpp"
#include "tempyx/time/checked.hpp"
#include "tempyx/time/julian_date.hpp"

namespace tempyx {

namespace {

// Refuses a Julian date that has no calendar date, naming the function and
// which end of the sequence it is.
void check_julian_date(const char* function, const char* which, double jd) {
  if (has_calendar_fields(jd)) return;
  char text[200];
  std::snprintf(text, sizeof text,
                "%s: the %s instant's Julian date %.17g is not finite or its day number does "
                "not fit a 32-bit integer",
                function, which, jd);
  throw std::invalid_argument(text);
}

// The instants jd_to_datetime(julian_date_of(i)) for i = 0 .. count - 1, in
// order, count >= 0, by build_instants.  julian_date_of must be monotonic in
// i, so that checking the first and the last Julian date (before anything
// is reserved) vouches for every one between.  The calendar fields of a
// chunk are converted together (JulianDateConverter).
template <typename JulianDateOf>
DateTimeArray build(const char* function, int32_t count, JulianDateOf julian_date_of, Poll poll) {
  if (count > 0) {
    check_julian_date(function, "first", julian_date_of(0));
    check_julian_date(function, "last", julian_date_of(count - 1));
  }
  JulianDateConverter calendar_fields;
  return build_instants(
      static_cast<size_t>(count),
      [&calendar_fields, &julian_date_of](size_t begin, size_t n, CalendarFields* fields) {
        double julian_dates[BUILD_CHUNK];
        for (size_t i = 0; i < n; ++i) {
          julian_dates[i] = julian_date_of(static_cast<int32_t>(begin + i));
        }
        calendar_fields.convert(julian_dates, n, fields);
      },
      poll, function);
}

// The labels a negative leap second leaves out of UTC (the last seconds of
// the day before a row whose TAI - UTC is lower) between two Julian dates.
// A sequence steps along the UTC labels that exist: it runs on an axis from
// which those seconds are taken out, and each point of that axis is put back
// on the Julian-date axis past the missing seconds.  No Julian date of a
// sequence then falls into them (where it would name the next 0h a second
// time), and TAI never decreases along it.  Without a negative leap second
// between the bounds, as in the built-in table, both axes are one and the
// Julian dates are i * step + jd1 bit for bit.
class MissingLabels {
 public:
  // The missing seconds whose 0h lies between jd1 (excluded) and jd2
  // (included), or between jd2 (excluded) and jd1 (included) when jd2 < jd1.
  MissingLabels(double jd1, double jd2) : ascending_(jd1 <= jd2) {
    const double low = ascending_ ? jd1 : jd2;
    const double high = ascending_ ? jd2 : jd1;
    for (int r = 1; r < LEAP_ROWS; ++r) {
      const double step = tai_minus_utc_step_at(vLEAP_JDS[r]);
      if (step < 0 && vLEAP_JDS[r] > low && vLEAP_JDS[r] <= high) {
        gaps_.push_back({vLEAP_JDS[r], -step});
      }
    }
    if (!ascending_) std::reverse(gaps_.begin(), gaps_.end());
  }

  // Missing whole seconds between the bounds.
  int64_t seconds() const {
    int64_t total = 0;
    for (const Gap& g : gaps_) total += static_cast<int64_t>(g.seconds);
    return total;
  }

  // jd2 - jd1 with the missing seconds taken out, days.
  double span(double jd1, double jd2) const {
    double span = jd2 - jd1;
    for (const Gap& g : gaps_) span += (ascending_ ? -g.seconds : g.seconds) / SECONDS_PER_DAY;
    return span;
  }

  // The Julian date of the point x of the shortened axis (x = jd1 + offset):
  // past each missing second it has reached, moved on by its length, to its
  // 0h at least (ascending), or below its first label at most (descending).
  double julian_date(double x) const {
    for (const Gap& g : gaps_) {
      const double length = g.seconds / SECONDS_PER_DAY;
      if (ascending_) {
        if (!(x >= g.midnight - length)) break;
        x = std::max(x + length, g.midnight);
      } else {
        if (!(x < g.midnight)) break;
        x = std::min(x - length, std::nextafter(g.midnight - length, -INFINITY));
      }
    }
    return x;
  }

  bool empty() const { return gaps_.empty(); }

 private:
  struct Gap {
    double midnight;  // Julian date (UTC) of the 0h after the missing seconds
    double seconds;   // how many
  };
  bool ascending_;
  std::vector<Gap> gaps_;
};

// A length of time in nanoseconds, exactly: seconds * 1e9 + nanoseconds, with
// nanoseconds in [0, 1e9).  Spans between int32 calendar fields stay below
// 2^58 s.
struct ExactSpan {
  int64_t seconds;
  int64_t nanoseconds;
};

ExactSpan exact_span(int64_t seconds, int64_t nanoseconds) {
  const int64_t carried = detail::floor_div(nanoseconds, NANOSECONDS_PER_SECOND);
  return {seconds + carried, nanoseconds - carried * NANOSECONDS_PER_SECOND};
}

ExactSpan negated(ExactSpan a) { return exact_span(-a.seconds, -a.nanoseconds); }

int sign(ExactSpan a) {
  return a.seconds < 0 ? -1 : (a.seconds == 0 && a.nanoseconds == 0 ? 0 : 1);
}

double approximately(ExactSpan a) {
  return static_cast<double>(a.seconds) * 1e9 + static_cast<double>(a.nanoseconds);
}

// The label-time from a to b: the difference of their calendar fields as
// UTC labels (no leap second counted), exactly.
ExactSpan label_span(const DateTime& a, const DateTime& b) {
  const auto days = static_cast<int64_t>(detail::julian_day_part(b) - detail::julian_day_part(a));
  return exact_span(days * 86400 + detail::clock_seconds(b) - detail::clock_seconds(a),
                    int64_t{b.nanosecond} - a.nanosecond);
}

// The nominal length of step (total_seconds: a year of 365.25 days, a month
// of 31), exactly.
ExactSpan exact_length(const TimeDelta& step) {
  const int64_t seconds = int64_t{step.years} * NOMINAL_YEAR_SECONDS +
                          int64_t{step.months} * NOMINAL_MONTH_SECONDS +
                          int64_t{step.days} * 86400 + int64_t{step.hours} * 3600 +
                          int64_t{step.minutes} * 60 + step.seconds;
  return exact_span(seconds, step.nanoseconds);
}

// Whether c * step <= span, for c in 0 .. 2^33, step > 0 and span >= 0.
bool fits(int64_t c, ExactSpan step, ExactSpan span) {
  constexpr int64_t LIMIT = int64_t{1} << 60;  // beyond every span's seconds
  if (step.seconds != 0 && c > LIMIT / step.seconds) return false;
  const ExactSpan product = exact_span(c * step.seconds, c * step.nanoseconds);
  return product.seconds < span.seconds ||
         (product.seconds == span.seconds && product.nanoseconds <= span.nanoseconds);
}

// The number of whole steps in span, truncated toward zero: negative when
// step points away from it; step is not zero.  Exact: the estimate from
// doubles is off by at most one step, and the exact products settle it.  A
// magnitude of 2^33 or more comes back as at least 2^33.
int64_t whole_steps(ExactSpan span, ExactSpan step) {
  const int direction = sign(span) * sign(step);
  if (sign(span) < 0) span = negated(span);
  if (sign(step) < 0) step = negated(step);
  const double estimate = std::trunc(approximately(span) / approximately(step));
  constexpr int64_t CAP = int64_t{1} << 33;
  if (!(estimate < static_cast<double>(CAP))) return direction * CAP;
  auto c = static_cast<int64_t>(estimate);
  while (c > 0 && !fits(c, step, span)) --c;
  while (fits(c + 1, step, span)) ++c;
  return direction * c;
}

// Whether a bound's Julian date is the one its calendar fields give (not
// overwritten after its set-up), so that its fields may stand for it.
bool fields_give_julian_date(const DateTime& t) { return detail::julian_date_utc(t) == t.jd_utc; }

}  // namespace

DateTimeArray datetime_linspace(DateTime dt1, DateTime dt2, int32_t n) {
  return datetime_linspace(dt1, dt2, n, nullptr);
}

DateTimeArray datetime_linspace(DateTime dt1, DateTime dt2, int32_t n, Poll poll) {
  constexpr const char* FUNCTION = "linspace";
  if (n < 0) {
    throw std::length_error(std::string(FUNCTION) + ": n must not be negative (got " +
                            std::to_string(n) + ")");
  }
  const double jd1 = dt1.jd_utc;
  const double jd2 = dt2.jd_utc;
  if (n == 1) {
    return build(
        FUNCTION, 1, [jd1](int32_t) { return jd1; }, poll);
  }
  const MissingLabels missing(jd1, jd2);
  const double step = missing.span(jd1, jd2) / (n - 1);
  if (missing.empty()) {
    return build(
        FUNCTION, n, [jd1, step](int32_t i) { return i * step + jd1; }, poll);
  }
  return build(
      FUNCTION, n, [&missing, jd1, step](int32_t i) { return missing.julian_date(i * step + jd1); },
      poll);
}

DateTimeArray datetime_arange(DateTime dt1, DateTime dt2, TimeDelta step) {
  return datetime_arange(dt1, dt2, step, nullptr);
}

namespace {

// The count of datetime_arange before the range checks: the whole steps from
// dt1 towards dt2 (truncated toward zero), from the bounds' calendar fields
// and the step's components in exact integers wherever the bounds' Julian
// dates are those of their fields, less the missing seconds between them;
// else from the shortened Julian-date span in doubles.  `quotient` is the
// double estimate, for the messages.
int64_t arange_count(const DateTime& dt1, const DateTime& dt2, const TimeDelta& step,
                     const MissingLabels& missing, double quotient) {
  const ExactSpan length = exact_length(step);
  if (sign(length) == 0 || !fields_give_julian_date(dt1) || !fields_give_julian_date(dt2)) {
    return static_cast<int64_t>(std::max(std::min(std::trunc(quotient), 0x1p33), -0x1p33));
  }
  ExactSpan span = label_span(dt1, dt2);
  const int64_t skipped = missing.seconds();
  span = exact_span(span.seconds + (sign(span) < 0 ? skipped : -skipped), span.nanoseconds);
  return whole_steps(span, length);
}

}  // namespace

DateTimeArray datetime_arange(DateTime dt1, DateTime dt2, TimeDelta step, Poll poll) {
  constexpr const char* FUNCTION = "arange";
  const double jd1 = dt1.jd_utc;
  const double jd2 = dt2.jd_utc;
  const double step_days = total_seconds(step) / SECONDS_PER_DAY;
  const MissingLabels missing(jd1, jd2);
  const double quotient = missing.span(jd1, jd2) / step_days;
  char text[240];
  if (!std::isfinite(quotient)) {
    std::snprintf(text, sizeof text,
                  "arange: the number of instants (dt2 - dt1) / step is not finite (%g): step "
                  "must not be zero and the bounds' Julian dates must be finite",
                  quotient);
    throw std::invalid_argument(text);
  }
  const int64_t whole = arange_count(dt1, dt2, step, missing, quotient);
  if (whole > std::numeric_limits<int32_t>::max() || whole < std::numeric_limits<int32_t>::min()) {
    std::snprintf(text, sizeof text,
                  "arange: the number of instants (dt2 - dt1) / step = %.17g does not fit a "
                  "32-bit integer",
                  quotient);
    throw std::invalid_argument(text);
  }
  auto count = static_cast<int32_t>(whole);
  if (count < 0) {
    throw std::length_error(
        "arange: step must point from dt1 towards dt2 (the number of instants would be " +
        std::to_string(count) + ")");
  }
  const auto julian_date_of = [&missing, jd1, step_days](int32_t i) {
    return missing.julian_date(i * step_days + jd1);
  };
  // dt2 itself is never produced: a last step shorter than the Julian
  // dates resolve (tens of microseconds) can reach it, and is dropped.
  const auto before_end = [&](int32_t c) {
    const double last = julian_date_of(c - 1);
    return step_days > 0 ? last < jd2 : last > jd2;
  };
  if (count > 0 && !before_end(count)) {
    int32_t low = 0;  // the largest count known to end before dt2
    while (count - low > 1) {
      const int32_t mid = low + (count - low) / 2;
      (before_end(mid) ? low : count) = mid;
    }
    count = low;
  }
  if (missing.empty()) {
    return build(
        FUNCTION, count, [jd1, step_days](int32_t i) { return i * step_days + jd1; }, poll);
  }
  return build(FUNCTION, count, julian_date_of, poll);
}

}  // namespace tempyx
