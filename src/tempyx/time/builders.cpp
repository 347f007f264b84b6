#include "tempyx/time/builders.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tempyx/time/storage.hpp"

namespace tempyx {

namespace {

// Instants whose calendar fields are written before they are set up
// together: a few tens of kilobytes, which stay in cache between the two.
constexpr size_t CHUNK = 256;

// The record of fields, not yet set up.
DateTime unset_instant(const CalendarFields& f) {
  return DateTime(DateTime::FieldsOnly{}, f.year, f.month, f.day, f.hour, f.minute, f.second,
                  f.nanosecond);
}

// The carry error of the first of fields[0 .. count - 1] that has one, with
// its position (first + its index) in front.
[[noreturn]] void throw_carry_error(const CalendarFields* fields, size_t count, size_t first) {
  for (size_t i = 0; i < count; ++i) {
    DateTime alone = unset_instant(fields[i]);
    try {
      alone.setup();
    } catch (const std::overflow_error& e) {
      throw std::overflow_error("element " + std::to_string(first + i) + ": " + e.what());
    }
  }
  throw std::logic_error("instants_of_fields: a carry failed in a group but in no instant alone");
}

}  // namespace

DateTimeArray instants_of_fields(const CalendarFields* fields, size_t count, Poll poll) {
  if (count > static_cast<size_t>(INT32_MAX)) {
    throw std::length_error("DateTimeArray holds at most 2147483647 instants");
  }
  std::vector<DateTime> instants;
  instants.reserve(count);
  const size_t bytes = count * sizeof(DateTime);
  if (bytes >= HUGE_PAGE_THRESHOLD) advise_huge_pages(instants.data(), bytes);
  size_t since_poll = 0;
  for (size_t begin = 0; begin < count; begin += CHUNK) {
    const size_t n = std::min(CHUNK, count - begin);
    for (size_t i = begin; i < begin + n; ++i) instants.push_back(unset_instant(fields[i]));
    try {
      set_up_instants(instants.data() + begin, n);
    } catch (const std::overflow_error&) {
      throw_carry_error(fields + begin, n, begin);
    }
    since_poll += n;
    if (poll != nullptr && since_poll >= static_cast<size_t>(POLL_INTERVAL)) {
      since_poll = 0;
      poll();
    }
  }
  return DateTimeArray(std::move(instants));
}

}  // namespace tempyx
