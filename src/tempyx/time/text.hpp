#pragma once

// Fixed text forms of instants and durations.  Every number is one stored
// field in plain decimal (sign only when negative, no padding), so negative
// fields follow their separator directly ("2024--1-5") and the part after
// "." is the nanosecond count itself.

#include <string>

#include "tempyx/time/datetime.hpp"
#include "tempyx/time/timedelta.hpp"

namespace tempyx {

// "year-month-day hour:minute:second.nanosecond", e.g. "2024-3-9 7:5:3.120000000".
std::string to_string(const DateTime& t);
// "<DateTime: " + to_string(t) + ">".
std::string to_repr(const DateTime& t);
// "1Y 2M 3D 4h 5m 6s 7ns".
std::string to_string(const TimeDelta& d);
// "<TimeDelta: " + to_string(d) + ">".
std::string to_repr(const TimeDelta& d);

}  // namespace tempyx
