#pragma once

// ISO 8601 text of UTC instants (ISO 8601-1:2019, extended format, calendar
// dates), read and written exactly to the nanosecond.
//
// Read: YYYY-MM-DD, then optionally "T" or a space with hh:mm, then
// optionally :ss, then optionally "." and 1 to 9 digits of fraction (only
// after seconds), then optionally "Z" or an offset +hh:mm / -hh:mm (only
// after a time).  The year is four digits (0000 to 9999) or, in the expanded
// form, a sign and four to ten digits (-0044, +10000) within the signed
// 32-bit range.  Fields are range-checked: month 01-12, day within its
// month, hour 00-23, minute 00-59, second 00-60 (a leap-second label, which
// the DateTime constructor carries into the next minute), offset up to
// 23:59 either way.  Nothing else is accepted: no lower-case t or z, no
// comma as decimal mark, no 24:00, no offset seconds, no basic format, no
// week or ordinal dates, no surrounding spaces.
//
// Written: the normalised label that a record's fields denote
// (label_of), zero-padded, with all nine fraction digits and "Z":
// 2020-05-17T06:30:00.000000000Z; years outside 0000-9999 in the expanded
// form (-0044-03-15T..., +10000-01-01T...).  Every text written for a
// record whose year fits int32 reads back as that record's label.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tempyx/time/builders.hpp"
#include "tempyx/time/calendar.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"

namespace tempyx {

// The longest text that is read: a sign and ten year digits,
// "-MM-DDThh:mm:ss.fffffffff" and an offset "+hh:mm".
constexpr size_t ISO8601_LONGEST_READ = 11 + 25 + 6;

// Why a text is not read.
enum class Iso8601Problem : uint8_t {
  none,       // read
  malformed,  // not of the form above
  month,      // month outside 01-12
  day,        // day outside the month
  hour,       // hour outside 00-23
  minute,     // minute outside 00-59
  second,     // second outside 00-60
  offset,     // offset hours outside 00-23 or minutes outside 00-59
  year,       // year, or the UTC label's year, outside the signed 32-bit range
};

// A short English statement of the problem ("month outside 01-12").
const char* describe(Iso8601Problem problem) noexcept;

// Reads text into the UTC label's calendar fields: converted to UTC by the
// offset (the time of day moved by hours and minutes, the date carried with
// days_from_civil and civil_from_days), with second and nanosecond as given,
// so that second 60 is left for the constructor to carry.  Returns the
// problem, and leaves fields unwritten, when the text is not read.  No heap
// allocation; reads text[0 .. size) only.
Iso8601Problem parse_iso8601(std::string_view text, CalendarFields& fields) noexcept;

// Thrown for a text that is not read: what() is "invalid ISO 8601 instant
// '<text>': <problem>", with "element <i>: " in front for an element of a
// batch.  The quoted text shows bytes outside printable ASCII as \xNN and
// is cut after QUOTED_LENGTH bytes ("...").
class InvalidIso8601 : public std::invalid_argument {
 public:
  static constexpr size_t NO_ELEMENT = SIZE_MAX;
  static constexpr size_t QUOTED_LENGTH = 64;
  InvalidIso8601(std::string_view text, Iso8601Problem problem, size_t element = NO_ELEMENT);
  Iso8601Problem problem() const noexcept { return problem_; }
  // The element's position in the batch, or NO_ELEMENT.
  size_t element() const noexcept { return element_; }

 private:
  Iso8601Problem problem_;
  size_t element_;
};

// The instant of an ISO 8601 text: DateTime(fields...) of parse_iso8601.
// Throws InvalidIso8601.
DateTime datetime_from_iso8601(std::string_view text);

// The instants of texts[0 .. count - 1], in order, each bit for bit
// datetime_from_iso8601(texts[i]), built by instants_of_fields; poll (when
// not null) is called about every POLL_INTERVAL texts.  Throws
// InvalidIso8601 naming the first text that is not read, and what
// instants_of_fields throws; nothing is kept then.
DateTimeArray instants_of_iso8601(const std::string_view* texts, size_t count, Poll poll = nullptr);

// Room for any text write_iso8601 writes: a sign, 19 year digits and
// "-MM-DDThh:mm:ss.fffffffffZ".
constexpr size_t ISO8601_MAX_LENGTH = 1 + 19 + 26;

// Writes the ISO 8601 text of the label that t's calendar fields denote
// (label_of) into out, which has room for ISO8601_MAX_LENGTH characters, and
// returns its length; no terminating NUL.  Day 32 of January is written as
// 1 February, second -1 as the last second of the day before.  Any fields.
size_t write_iso8601(const DateTime& t, char* out) noexcept;

// The same text as a string.
std::string to_iso8601(const DateTime& t);

}  // namespace tempyx
