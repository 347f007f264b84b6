#pragma once

// Building many instants: the one loop behind the sequences and every batch
// builder (from calendar fields, from counts of datetime64 ticks, from
// two-part Julian dates).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tempyx/time/calendar.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"

namespace tempyx {

// A callback that the long native loops call after about every
// POLL_INTERVAL instants (a fraction of a millisecond of work), so that a
// caller can look for an interruption while the loop runs; the caller
// decides by the time elapsed whether to look.  It may throw to abandon
// the loop; what the loop had built is then freed.
using Poll = void (*)();
constexpr int32_t POLL_INTERVAL = 1024;

// The instants that build_instants asks for the fields of at once: a few
// tens of kilobytes of records, which stay in cache between their fields
// being written and their set-up.
constexpr size_t BUILD_CHUNK = 256;

namespace detail {

// The storage of a batch of instants while it is built, chunk by chunk; see
// build_instants.  `function` (may be null) names the caller in messages.
class InstantsUnderConstruction {
 public:
  // Reserves room for count instants.  Throws std::length_error for more
  // than a DateTimeArray holds, and std::bad_alloc naming the function and
  // the count where memory cannot hold them.
  InstantsUnderConstruction(size_t count, const char* function);
  // Appends the instants of fields[0 .. n - 1] and sets them up; a carry
  // out of the int32 range throws std::overflow_error naming the position.
  void append(const CalendarFields* fields, size_t n, Poll poll);
  DateTimeArray finish() { return DateTimeArray(std::move(instants_)); }

 private:
  std::vector<DateTime> instants_;
  size_t count_;
  size_t since_poll_ = 0;
  const char* function_;
};

}  // namespace detail

// The instants of `count` sets of calendar fields, in order, each bit for
// bit DateTime(year, month, ..., nanosecond) built alone (set up several at
// a time, set_up_instants).  fields_of(begin, n, fields) writes the fields
// of instants begin .. begin + n - 1 (n <= BUILD_CHUNK) into fields[0 ..
// n - 1]; it may throw to refuse an instant.  Storage for all of them is
// reserved before the first is built; poll (when not null) is called after
// about every POLL_INTERVAL instants.  Throws std::length_error for more
// instants than a DateTimeArray holds, std::bad_alloc when memory cannot
// hold them, and std::overflow_error naming the position and the field
// where a carry leaves the int32 range ("element 7: day overflows the
// signed 32-bit range"); `function`, when not null, is put in front of
// these messages ("from_fields: element 7: ...").  Nothing is kept after
// an exception.
template <typename FieldsOf>
DateTimeArray build_instants(size_t count, FieldsOf&& fields_of, Poll poll = nullptr,
                             const char* function = nullptr) {
  detail::InstantsUnderConstruction instants(count, function);
  CalendarFields fields[BUILD_CHUNK];
  for (size_t begin = 0; begin < count; begin += BUILD_CHUNK) {
    const size_t n = std::min(BUILD_CHUNK, count - begin);
    fields_of(begin, n, fields);
    instants.append(fields, n, poll);
  }
  return instants.finish();
}

// The instants DateTime(fields[i].year, ..., fields[i].nanosecond) for
// i < count, by build_instants (its exceptions, with the function's name
// in front of their messages when `function` is not null).
DateTimeArray instants_of_fields(const CalendarFields* fields, size_t count, Poll poll = nullptr,
                                 const char* function = nullptr);

// One input of a batch builder: values[i * stride] for instant i, so that a
// stride of 0 gives every instant the same value (a broadcast scalar).
template <typename T>
struct Column {
  const T* values;
  size_t stride;
  T operator[](size_t i) const { return values[i * stride]; }
};

// The seven calendar fields of a batch, a column each.
struct FieldColumns {
  Column<int32_t> year, month, day, hour, minute, second, nanosecond;
};

// The instants DateTime(year[i], month[i], ..., nanosecond[i]) for
// i < count, carries included, by build_instants.
DateTimeArray instants_of_field_columns(const FieldColumns& columns, size_t count,
                                        Poll poll = nullptr, const char* function = nullptr);

// NumPy's NaT, the int64 minimum in every datetime64 unit.
constexpr int64_t NOT_A_TIME = INT64_MIN;

// The instants of the UTC labels ticks[i] ticks of `unit` after 1970-01-01
// 0h (label_of_ticks), exactly: each DateTime of the label's normalised
// calendar fields.  Throws std::invalid_argument naming the first position
// whose count is NOT_A_TIME ("element 3 is NaT") or whose label lies
// outside the int32 years of an instant, or when the unit's multiple is
// below 1; else as build_instants.
DateTimeArray instants_of_ticks(const int64_t* ticks, size_t count, TickUnit unit,
                                Poll poll = nullptr, const char* function = nullptr);

// The instants of the UTC Julian dates jd1[i] + jd2[i], each the exact sum
// rounded to the nearest nanosecond (label_of_julian_date), with its
// normalised fields in the proleptic Gregorian calendar (so a date before
// 1582 is read as DateTime reads it, unlike jd_to_datetime).  Throws
// std::invalid_argument naming the first position where a part is not
// finite or the date lies outside the int32 years of an instant; else as
// build_instants.
DateTimeArray instants_of_julian_dates(Column<double> jd1, Column<double> jd2, size_t count,
                                       Poll poll = nullptr, const char* function = nullptr);

}  // namespace tempyx
