#include "tempyx/time/builders.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "tempyx/platform/memory.hpp"
#include "tempyx/time/storage.hpp"

namespace tempyx {

namespace {

// Instants ahead of the one being written whose storage is requested for
// writing first: fresh storage is in no cache, and the CPU's own prefetcher
// does not run ahead of stores.
constexpr size_t STORE_PREFETCH = 8;

// "function: text", or text alone without a function.
std::string named(const char* function, const std::string& text) {
  return function == nullptr ? text : std::string(function) + ": " + text;
}

// The MemoryError of a batch that memory cannot hold, naming the function
// and the count.
class BatchTooLarge : public std::bad_alloc {
 public:
  BatchTooLarge(const char* function, size_t count) {
    std::snprintf(text_, sizeof text_, "%s: %zu instants (%zu bytes each) do not fit in memory",
                  function == nullptr ? "DateTimeArray" : function, count, sizeof(DateTime));
  }
  const char* what() const noexcept override { return text_; }

 private:
  char text_[160];
};

// The record of fields, not yet set up.
DateTime unset_instant(const CalendarFields& f) {
  return DateTime(DateTime::FieldsOnly{}, f.year, f.month, f.day, f.hour, f.minute, f.second,
                  f.nanosecond);
}

// The carry error of the first of fields[0 .. count - 1] that has one, with
// its position (first + its index) in front.
[[noreturn]] void throw_carry_error(const CalendarFields* fields, size_t count, size_t first,
                                    const char* function) {
  for (size_t i = 0; i < count; ++i) {
    DateTime alone = unset_instant(fields[i]);
    try {
      alone.setup();
    } catch (const std::overflow_error& e) {
      throw std::overflow_error(
          named(function, "element " + std::to_string(first + i) + ": " + e.what()));
    }
  }
  throw std::logic_error("build_instants: a carry failed in a group but in no instant alone");
}

}  // namespace

namespace detail {

InstantsUnderConstruction::InstantsUnderConstruction(size_t count, const char* function)
    : count_(count), function_(function) {
  if (count > static_cast<size_t>(INT32_MAX)) {
    throw std::length_error(function == nullptr
                                ? "DateTimeArray holds at most 2147483647 instants"
                                : named(function, std::to_string(count) +
                                                      " instants are more than a DateTimeArray "
                                                      "holds (2147483647)"));
  }
  try {
    instants_.reserve(count);
  } catch (const std::bad_alloc&) {
    throw BatchTooLarge(function, count);
  } catch (const std::length_error&) {
    throw BatchTooLarge(function, count);
  }
  const size_t bytes = count * sizeof(DateTime);
  if (bytes >= HUGE_PAGE_THRESHOLD) advise_huge_pages(instants_.data(), bytes);
}

void InstantsUnderConstruction::append(const CalendarFields* fields, size_t n, Poll poll) {
  const size_t begin = instants_.size();
  for (size_t i = 0; i < n; ++i) {
    if (begin + i + STORE_PREFETCH < count_) {
      const char* ahead =
          reinterpret_cast<const char*>(instants_.data() + begin + i + STORE_PREFETCH);
      platform::prefetch_for_write(ahead);
      platform::prefetch_for_write(ahead + sizeof(DateTime) - 1);
    }
    instants_.push_back(unset_instant(fields[i]));
  }
  try {
    set_up_instants(instants_.data() + begin, n);
  } catch (const std::overflow_error&) {
    throw_carry_error(fields, n, begin, function_);
  }
  since_poll_ += n;
  if (poll != nullptr && since_poll_ >= static_cast<size_t>(POLL_INTERVAL)) {
    since_poll_ = 0;
    poll();
  }
}

}  // namespace detail

DateTimeArray instants_of_fields(const CalendarFields* fields, size_t count, Poll poll,
                                 const char* function) {
  return build_instants(
      count,
      [fields](size_t begin, size_t n, CalendarFields* out) {
        std::memcpy(out, fields + begin, n * sizeof(CalendarFields));
      },
      poll, function);
}

DateTimeArray instants_of_field_columns(const FieldColumns& columns, size_t count, Poll poll,
                                        const char* function) {
  return build_instants(
      count,
      [&columns](size_t begin, size_t n, CalendarFields* out) {
        for (size_t i = 0; i < n; ++i) {
          const size_t k = begin + i;
          out[i] = {columns.year[k],   columns.month[k],  columns.day[k],       columns.hour[k],
                    columns.minute[k], columns.second[k], columns.nanosecond[k]};
        }
      },
      poll, function);
}

namespace {

// calendar_fields_of for labels in a row, the date of the last day
// converted kept, so that the labels of one day share it.
class LabelConverter {
 public:
  bool operator()(const DayAndNanosecond& label, CalendarFields& fields) {
    if (label.days != day_) {
      date_ = civil_from_days(label.days);
      day_ = label.days;
    }
    if (!fits_year_field(date_.year)) return false;
    fields = clock_of_day(label.nanosecond_of_day);
    fields.year = static_cast<int32_t>(date_.year);
    fields.month = date_.month;
    fields.day = date_.day;
    return true;
  }

 private:
  int64_t day_ = INT64_MIN;  // beyond every label
  CivilDate date_{};
};

[[noreturn]] void throw_outside_years(const char* function, size_t position) {
  throw std::invalid_argument(
      named(function, "element " + std::to_string(position) +
                          " lies outside the years of an instant (-2147483648 to 2147483647)"));
}

}  // namespace

namespace {

// The instants of the labels that label_of(k, label) writes for k < count,
// by build_instants; refuse(k) throws the error of position k where
// label_of gives no label (false) or the label's year does not fit an
// instant.
template <typename LabelOf, typename Refuse>
DateTimeArray instants_of_labels(size_t count, LabelOf label_of, Refuse refuse, Poll poll,
                                 const char* function) {
  return build_instants(
      count,
      [&label_of, &refuse, calendar_fields = LabelConverter()](size_t begin, size_t n,
                                                               CalendarFields* out) mutable {
        for (size_t i = 0; i < n; ++i) {
          DayAndNanosecond label;
          if (!label_of(begin + i, label) || !calendar_fields(label, out[i])) refuse(begin + i);
        }
      },
      poll, function);
}

}  // namespace

DateTimeArray instants_of_ticks(const int64_t* ticks, size_t count, TickUnit unit, Poll poll,
                                const char* function) {
  if (unit.multiple < 1) {
    throw std::invalid_argument(named(function, "the unit's multiple must be 1 or more (got " +
                                                    std::to_string(unit.multiple) + ")"));
  }
  return instants_of_labels(
      count,
      [ticks, unit, function](size_t k, DayAndNanosecond& label) {
        if (ticks[k] == NOT_A_TIME) {
          throw std::invalid_argument(named(function, "element " + std::to_string(k) + " is NaT"));
        }
        return label_of_ticks(ticks[k], unit, label);
      },
      [function](size_t k) { throw_outside_years(function, k); }, poll, function);
}

DateTimeArray instants_of_julian_dates(Column<double> jd1, Column<double> jd2, size_t count,
                                       Poll poll, const char* function) {
  return instants_of_labels(
      count,
      [jd1, jd2](size_t k, DayAndNanosecond& label) {
        return label_of_julian_date(jd1[k], jd2[k], label);
      },
      [jd1, jd2, function](size_t k) {
        char text[160];
        const bool finite = std::isfinite(jd1[k]) && std::isfinite(jd2[k]);
        std::snprintf(text, sizeof text, "element %zu %s (jd1 %.17g, jd2 %.17g)", k,
                      finite ? "lies outside the years of an instant" : "is not finite", jd1[k],
                      jd2[k]);
        throw std::invalid_argument(named(function, text));
      },
      poll, function);
}

}  // namespace tempyx
