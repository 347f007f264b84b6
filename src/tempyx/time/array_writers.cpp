#include "tempyx/time/array_writers.hpp"

#include <algorithm>

#include "tempyx/frames/state_vectors.hpp"
#include "tempyx/platform/memory.hpp"
#include "tempyx/time/calendar.hpp"
#include "tempyx/time/checked.hpp"
#include "tempyx/time/datetime_array.hpp"

namespace tempyx {

namespace {

// Instants whose matrices are formed together: one call of the four-lane
// forms.  POLL_INTERVAL is a multiple of it, so a group never straddles a
// poll.
constexpr size_t GROUP = 4;
static_assert(POLL_INTERVAL % GROUP == 0, "polls fall between groups");

// Whether instant i (counted from 0) ends a stretch of POLL_INTERVAL.
bool poll_due(size_t i) { return (i + 1) % POLL_INTERVAL == 0; }

// The records are 176 bytes apart, and each is read in one cache line; the
// work per record keeps the CPU from running far enough ahead to overlap
// those reads, so the one PREFETCH_DISTANCE records ahead is requested
// first.
constexpr size_t PREFETCH_DISTANCE = 16;

// Whole seconds from 1970-01-01 0h to the second of t's label, and the
// nanoseconds into it (0 .. 10^9 - 1).  The day count is at most about 8e11
// in magnitude for int32 fields (julian_day_part's is a whole number and a
// half there, so its subtraction is exact), and every product and sum below
// fits in 64 bits.
struct UnixSeconds {
  int64_t seconds;
  int64_t nanoseconds;
};

// Days from 1970-01-01 to 0h of day 0 of t's month plus t.day: the day count
// of julian_day_part, by the integer calendar for months 1 to 12 (the two
// agree there for every year and day, and the integers cost less).
int64_t label_days(const DateTime& t) {
  if (t.month >= 1 && t.month <= 12) return days_from_civil(t.year, t.month, t.day);
  return static_cast<int64_t>(detail::julian_day_part(t) - JD_UNIX_EPOCH);
}

UnixSeconds unix_seconds(const DateTime& t) {
  const int64_t days = label_days(t);
  const int64_t seconds = days * SECONDS_PER_DAY_EXACT + detail::clock_seconds(t) +
                          detail::floor_div(t.nanosecond, NANOSECONDS_PER_SECOND);
  const int64_t nanoseconds =
      t.nanosecond -
      detail::floor_div(t.nanosecond, NANOSECONDS_PER_SECOND) * NANOSECONDS_PER_SECOND;
  return {seconds, nanoseconds};
}

// The state vectors of records[begin .. begin + count), count <= GROUP, by
// `transform` (teme_to_itrf_state or itrf_to_teme_state), in place.
template <StateVector (*Transform)(const Eigen::Matrix3d&, const Eigen::Matrix3d&,
                                   const StateVector&)>
void transform_group(const DateTime* records, size_t count, double* position, double* velocity) {
  Eigen::Matrix3d earth_rotation[GROUP];
  Eigen::Matrix3d polar_motion[GROUP];
  matrices_of(&DateTime::teme_to_gtod, records, count, earth_rotation);
  matrices_of(&DateTime::gtod_to_itrf, records, count, polar_motion);
  for (size_t j = 0; j < count; ++j) {
    Eigen::Map<Eigen::Vector3d> r(position + 3 * j);
    Eigen::Map<Eigen::Vector3d> v(velocity + 3 * j);
    const StateVector out = Transform(earth_rotation[j], polar_motion[j], StateVector{r, v});
    r = out.position;
    v = out.velocity;
  }
}

template <StateVector (*Transform)(const Eigen::Matrix3d&, const Eigen::Matrix3d&,
                                   const StateVector&)>
void transform_all(const DateTime* records, size_t count, double* position, double* velocity,
                   Poll poll) {
  for (size_t i = 0; i < count; i += GROUP) {
    const size_t n = std::min(GROUP, count - i);
    transform_group<Transform>(records + i, n, position + 3 * i, velocity + 3 * i);
    if (poll != nullptr && poll_due(i + GROUP - 1)) poll();
  }
}

}  // namespace

void write_field(const DateTime* records, size_t count, double DateTime::*field, double* out,
                 Poll poll) {
  for (size_t i = 0; i < count; ++i) {
    out[i] = records[i].*field;
    if (poll != nullptr && poll_due(i)) poll();
  }
}

void write_matrices(const DateTime* records, size_t count,
                    Eigen::Matrix3d (DateTime::*method)() const, double* out, Poll poll) {
  using RowMajor = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;
  Eigen::Matrix3d group[GROUP];
  for (size_t i = 0; i < count; i += GROUP) {
    const size_t n = std::min(GROUP, count - i);
    matrices_of(method, records + i, n, group);
    for (size_t j = 0; j < n; ++j) Eigen::Map<RowMajor>(out + 9 * (i + j)) = group[j];
    if (poll != nullptr && poll_due(i + GROUP - 1)) poll();
  }
}

bool unix_nanoseconds(const DateTime& t, int64_t& out) noexcept {
  const UnixSeconds u = unix_seconds(t);
  // The range's ends in whole seconds and nanoseconds into them.
  constexpr int64_t LAST_SECOND = UNIX_NANOSECONDS_MAX / NANOSECONDS_PER_SECOND;
  constexpr int64_t LAST_NANOSECONDS = UNIX_NANOSECONDS_MAX % NANOSECONDS_PER_SECOND;
  constexpr int64_t FIRST_SECOND = -LAST_SECOND - 1;
  constexpr int64_t FIRST_NANOSECONDS = NANOSECONDS_PER_SECOND - LAST_NANOSECONDS;
  if (u.seconds > LAST_SECOND || (u.seconds == LAST_SECOND && u.nanoseconds > LAST_NANOSECONDS))
    return false;
  if (u.seconds < FIRST_SECOND || (u.seconds == FIRST_SECOND && u.nanoseconds < FIRST_NANOSECONDS))
    return false;
  // Below zero, (seconds + 1) * 10^9 stays in range where seconds * 10^9
  // would not (at the first second).
  out = u.seconds >= 0
            ? u.seconds * NANOSECONDS_PER_SECOND + u.nanoseconds
            : (u.seconds + 1) * NANOSECONDS_PER_SECOND + (u.nanoseconds - NANOSECONDS_PER_SECOND);
  return true;
}

size_t write_unix_nanoseconds(const DateTime* records, size_t count, int64_t* out, Poll poll) {
  for (size_t i = 0; i < count; ++i) {
    if (i + PREFETCH_DISTANCE < count) platform::prefetch_for_read(&records[i + PREFETCH_DISTANCE]);
    if (!unix_nanoseconds(records[i], out[i])) return i;
    if (poll != nullptr && poll_due(i)) poll();
  }
  return count;
}

void teme_to_itrf_in_place(const DateTime* records, size_t count, double* position,
                           double* velocity, Poll poll) {
  transform_all<&teme_to_itrf_state>(records, count, position, velocity, poll);
}

void itrf_to_teme_in_place(const DateTime* records, size_t count, double* position,
                           double* velocity, Poll poll) {
  transform_all<&itrf_to_teme_state>(records, count, position, velocity, poll);
}

}  // namespace tempyx
