#pragma once

// Building many instants from their calendar fields: the one loop behind
// the sequences and every batch builder.

#include <cstddef>
#include <cstdint>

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

// The instants DateTime(fields[i].year, ..., fields[i].nanosecond) for
// i < count, in order, each bit for bit as the constructor builds it alone
// (set up several at a time, set_up_instants), calling poll (when not null)
// after about every POLL_INTERVAL instants.  Throws std::length_error for
// more instants than a DateTimeArray holds, std::bad_alloc when memory
// cannot hold them, and std::overflow_error naming the position and the
// field where a carry leaves the int32 range ("element 7: day overflows the
// signed 32-bit range"); nothing is kept then.
DateTimeArray instants_of_fields(const CalendarFields* fields, size_t count, Poll poll = nullptr);

}  // namespace tempyx
