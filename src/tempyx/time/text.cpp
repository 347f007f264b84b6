/*
 * Joins the stored integer fields of instants and durations into text, the repr forms wrapping the
 * plain ones. Without the using declaration, the to_string overloads defined here would hide
 * std::to_string, and the integer fields would find no match.
 */
#include "tempyx/time/text.hpp"

namespace tempyx {

using std::to_string;

std::string to_string(const DateTime& t) {
  return to_string(t.year) + "-" + to_string(t.month) + "-" + to_string(t.day) + " " +
         to_string(t.hour) + ":" + to_string(t.minute) + ":" + to_string(t.second) + "." +
         to_string(t.nanosecond);
}

std::string to_repr(const DateTime& t) { return "<DateTime: " + to_string(t) + ">"; }

std::string to_string(const TimeDelta& d) {
  return to_string(d.years) + "Y " + to_string(d.months) + "M " + to_string(d.days) + "D " +
         to_string(d.hours) + "h " + to_string(d.minutes) + "m " + to_string(d.seconds) + "s " +
         to_string(d.nanoseconds) + "ns";
}

std::string to_repr(const TimeDelta& d) { return "<TimeDelta: " + to_string(d) + ">"; }

}  // namespace tempyx
