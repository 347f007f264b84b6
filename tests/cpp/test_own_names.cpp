// The library's types live in namespace tempyx, so a program may define its
// own global DateTime, TimeDelta and DateTimeArray beside them (this file
// failing to compile is the failure).

#include <gtest/gtest.h>

#include "tempyx/tempyx.hpp"

struct DateTime {
  int ticks;
};
struct TimeDelta {
  int ticks;
};
struct DateTimeArray {
  int size;
};

namespace {

TEST(OwnNames, GlobalTypesOfTheSameNameCoexistWithTheLibrary) {
  const DateTime mine{42};
  const TimeDelta my_step{1};
  const DateTimeArray my_array{0};
  const tempyx::DateTime t(2000, 1, 1, 12);
  const tempyx::DateTimeArray array({t, t + tempyx::days(my_step.ticks)});
  EXPECT_EQ(mine.ticks, 42);
  EXPECT_EQ(my_array.size, 0);
  EXPECT_EQ(t.jd_utc, 2451545.0);
  EXPECT_EQ(array.size(), 2);
  EXPECT_EQ(array[1].jd_utc, 2451546.0);
}

}  // namespace
