/*
 * Converts ISO 8601 text to instants and back. Reading goes in stages: a cursor checks the
 * structure and collects raw numbers in a Written, out_of_range checks those numbers, and
 * parse_iso8601 then applies the zone offset to give UTC calendar fields. The parser returns a
 * problem code; the functions that build instants turn it into an InvalidIso8601 that quotes the
 * text. Writing starts from a day count and a nanosecond of the day and puts characters into the
 * caller's buffer.
 */
#include "tempyx/time/iso8601.hpp"

#include <algorithm>
#include <memory>

#include "tempyx/time/checked.hpp"

namespace tempyx {

namespace {

constexpr int32_t MINUTES_PER_DAY = 1440;

// Compares with the ASCII digits directly, so neither the locale nor a negative char value
// matters.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the text that never reads past its end.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool at_end() const { return p_ == end_; }
  bool next_is(char c) const { return p_ != end_ && *p_ == c; }
  // Neither next() nor skip() checks for the end: the caller must know that a character is there,
  // as after next_is().
  char next() const { return *p_; }
  void skip() { ++p_; }

  bool take(char c) {
    if (!next_is(c)) return false;
    ++p_;
    return true;
  }

  // Exactly n digits, as a number.
  bool digits(int n, int32_t& value) {
    // On failure both the cursor and value stay as they were. The int32 sum has room for nine
    // digits of any value; the callers here ask for two or four.
    if (end_ - p_ < n) return false;
    int32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (!is_digit(p_[i])) return false;
      v = v * 10 + (p_[i] - '0');
    }
    p_ += n;
    value = v;
    return true;
  }

  // As many digits as follow (count), as a number saturated at `cap`.
  int64_t run_of_digits(int64_t cap, int& count) {
    int64_t v = 0;
    count = 0;
    while (p_ != end_ && is_digit(*p_)) {
      // Below the cap one more digit cannot overflow int64; from the cap on, v stays at the cap.
      // count goes on rising, so the caller can still refuse a run that is too long.
      v = v < cap ? v * 10 + (*p_ - '0') : cap;
      ++p_;
      ++count;
    }
    return v;
  }

 private:
  const char* p_;
  const char* end_;
};

// Digits of an expanded year: enough for any int32 year.
constexpr int MOST_YEAR_DIGITS = 10;
// Past any number of up to ten digits; small enough that ten times it fits
// int64.
constexpr int64_t DIGITS_CAP = int64_t{1} << 40;

// The fields of a text as written, before any range check.
struct Written {
  // Wider than the record's year, since ten digits can exceed int32; out_of_range decides whether
  // it fits.
  int64_t year = 0;
  int32_t month = 0, day = 0, hour = 0, minute = 0, second = 0, nanosecond = 0;
  int32_t offset_sign = 0, offset_hour = 0, offset_minute = 0;  // sign 0: no offset
};

// The year: four digits, or a sign and four to ten digits.
bool read_year(Cursor& in, int64_t& year) {
  if (in.next_is('+') || in.next_is('-')) {
    const bool negative = in.next() == '-';
    in.skip();
    int count = 0;
    const int64_t magnitude = in.run_of_digits(DIGITS_CAP, count);
    year = negative ? -magnitude : magnitude;
    return count >= 4 && count <= MOST_YEAR_DIGITS;
  }
  int32_t four = 0;
  if (!in.digits(4, four)) return false;
  year = four;
  return true;
}

// The time of day after the date's separator: hh:mm[:ss[.f{1,9}]].
bool read_time(Cursor& in, Written& w) {
  // Each optional part that is absent ends the reading with success and leaves its fields at zero:
  // 12:30 means 12:30:00. Whatever follows is left for the zone reader to accept or refuse.
  if (!(in.digits(2, w.hour) && in.take(':') && in.digits(2, w.minute))) return false;
  if (!in.take(':')) return true;
  if (!in.digits(2, w.second)) return false;
  if (!in.take('.')) return true;
  int count = 0;
  const int64_t fraction = in.run_of_digits(DIGITS_CAP, count);
  if (count < 1 || count > 9) return false;
  int64_t scale = 1;
  // Scales the digits to nanoseconds: .25 gives fraction 25 and count 2, so scale is 10000000 and
  // the result 250000000. Nine digits give at most 999999999, which fits int32.
  for (int i = count; i < 9; ++i) scale *= 10;
  w.nanosecond = static_cast<int32_t>(fraction * scale);
  return true;
}

// The zone after a time: Z, +hh:mm or -hh:mm.
bool read_zone(Cursor& in, Written& w) {
  // Z leaves offset_sign at 0, so it is treated exactly like a text without a zone: as UTC.
  if (in.take('Z')) return true;
  if (!(in.next_is('+') || in.next_is('-'))) return false;
  w.offset_sign = in.next() == '-' ? -1 : 1;
  in.skip();
  return in.digits(2, w.offset_hour) && in.take(':') && in.digits(2, w.offset_minute);
}

bool read_structure(std::string_view text, Written& w) {
  Cursor in(text);
  if (!(read_year(in, w.year) && in.take('-') && in.digits(2, w.month) && in.take('-') &&
        in.digits(2, w.day))) {
    return false;
  }
  // A date alone is complete and means 0h. A zone directly after the date is refused, since a
  // separator and a time must come first.
  if (in.at_end()) return true;
  if (!(in.take('T') || in.take(' '))) return false;
  if (!read_time(in, w)) return false;
  if (in.at_end()) return true;
  return read_zone(in, w) && in.at_end();
}

Iso8601Problem out_of_range(const Written& w) {
  // The first problem found is the one reported. The month is checked before the day because
  // days_in_month needs a valid month. The clock fields need no lower bound: they come from
  // unsigned digits.
  if (!fits_year_field(w.year)) return Iso8601Problem::year;
  if (w.month < 1 || w.month > 12) return Iso8601Problem::month;
  if (w.day < 1 || w.day > days_in_month(w.year, w.month)) return Iso8601Problem::day;
  if (w.hour > 23) return Iso8601Problem::hour;
  if (w.minute > 59) return Iso8601Problem::minute;
  // 60 is accepted in any minute, without a look at the leap-second table. DateTime's set-up then
  // carries it: 23:59:60 becomes 00:00:00 of the next day.
  if (w.second > 60) return Iso8601Problem::second;
  if (w.offset_hour > 23 || w.offset_minute > 59) return Iso8601Problem::offset;
  return Iso8601Problem::none;
}

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '\'';
  // The limit counts bytes of the input, so the quoted form can be longer: a tab, for one, takes
  // four characters, \x09.
  const size_t shown = std::min(text.size(), InvalidIso8601::QUOTED_LENGTH);
  for (size_t i = 0; i < shown; ++i) {
    // Without the unsigned cast, a byte above 0x7f could be negative where char is signed, and c
    // >> 4 would index outside HEX.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  out += '\'';
  if (shown < text.size()) out += "...";
}

std::string invalid_text_message(std::string_view text, Iso8601Problem problem, size_t element) {
  std::string message;
  if (element != InvalidIso8601::NO_ELEMENT) {
    message = "element " + std::to_string(element) + ": ";
  }
  message += "invalid ISO 8601 instant ";
  append_quoted(message, text);
  message += ": ";
  message += describe(problem);
  return message;
}

// n as `width` or more digits, zero-padded, at out; returns the end.
char* write_digits(char* out, uint64_t n, int width) {
  // Twenty digits hold the largest uint64. The digits come out lowest first and are copied back in
  // reverse; the do loop gives 0 its one digit. So 7 at width 2 is written 07.
  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (int i = count; i < width; ++i) *out++ = '0';
  while (count > 0) *out++ = reversed[--count];
  return out;
}

}  // namespace

const char* describe(Iso8601Problem problem) noexcept {
  switch (problem) {
    case Iso8601Problem::none:
      return "no problem";
    case Iso8601Problem::malformed:
      return "expected YYYY-MM-DD, optionally followed by T or a space and hh:mm[:ss[.fffffffff]], "
             "then optionally Z or +hh:mm or -hh:mm";
    case Iso8601Problem::month:
      return "month outside 01-12";
    case Iso8601Problem::day:
      return "day outside the month";
    case Iso8601Problem::hour:
      return "hour outside 00-23";
    case Iso8601Problem::minute:
      return "minute outside 00-59";
    case Iso8601Problem::second:
      return "second outside 00-60";
    case Iso8601Problem::offset:
      return "offset outside -23:59 to +23:59";
    case Iso8601Problem::year:
      return "year outside the signed 32-bit range";
  }
  // Reached only by a value that is none of the enumerators above.
  return "unknown problem";
}

Iso8601Problem parse_iso8601(std::string_view text, CalendarFields& fields) noexcept {
  Written w;
  // The length is tested first, so an overlong text is refused without being scanned. fields is
  // written only on success.
  if (text.size() > ISO8601_LONGEST_READ || !read_structure(text, w)) {
    return Iso8601Problem::malformed;
  }
  const Iso8601Problem problem = out_of_range(w);
  if (problem != Iso8601Problem::none) return problem;
  if (w.offset_sign == 0) {
    fields = {
        static_cast<int32_t>(w.year), w.month, w.day, w.hour, w.minute, w.second, w.nanosecond};
    return Iso8601Problem::none;
  }
  // Local time minus the offset, in whole minutes: the seconds (60
  // included) and the fraction stay as written.
  const int64_t minutes =
      w.hour * 60 + w.minute - w.offset_sign * (w.offset_hour * 60 + w.offset_minute);
  // The floor matters for a negative count: 2024-01-01T00:30+01:00 gives 30 - 60 = -30 minutes, so
  // days_moved is -1 and minute_of_day 1410, which is 23:30 on 2023-12-31. Truncation would give
  // day 0 and a negative minute.
  const int64_t days_moved = detail::floor_div(minutes, MINUTES_PER_DAY);
  const int64_t minute_of_day = minutes - days_moved * MINUTES_PER_DAY;
  const CivilDate date = civil_from_days(days_from_civil(w.year, w.month, w.day) + days_moved);
  // Checked again because the offset can move a date at either end of the int32 years into a year
  // that no longer fits.
  if (!fits_year_field(date.year)) return Iso8601Problem::year;
  fields = {static_cast<int32_t>(date.year),
            date.month,
            date.day,
            static_cast<int32_t>(minute_of_day / 60),
            static_cast<int32_t>(minute_of_day % 60),
            w.second,
            w.nanosecond};
  return Iso8601Problem::none;
}

InvalidIso8601::InvalidIso8601(std::string_view text, Iso8601Problem problem, size_t element)
    : std::invalid_argument(invalid_text_message(text, problem, element)),
      problem_(problem),
      element_(element) {}

DateTime datetime_from_iso8601(std::string_view text) {
  CalendarFields f{};
  const Iso8601Problem problem = parse_iso8601(text, f);
  if (problem != Iso8601Problem::none) throw InvalidIso8601(text, problem);
  return DateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanosecond);
}

DateTimeArray instants_of_iso8601(const std::string_view* texts, size_t count, Poll poll) {
  if (count > static_cast<size_t>(INT32_MAX)) {
    // The builder refuses the count (std::length_error) before it reads a field.
    return instants_of_fields(nullptr, count);
  }
  // A failed parse throws, so the builder sees the array only when each entry has been filled. The
  // unique_ptr frees it on that path too.
  const std::unique_ptr<CalendarFields[]> fields(new CalendarFields[count]);
  for (size_t i = 0; i < count; ++i) {
    const Iso8601Problem problem = parse_iso8601(texts[i], fields[i]);
    if (problem != Iso8601Problem::none) throw InvalidIso8601(texts[i], problem, i);
    // Called after each full run of POLL_INTERVAL texts, not before the first one.
    if (poll != nullptr && i % POLL_INTERVAL == POLL_INTERVAL - 1) poll();
  }
  return instants_of_fields(fields.get(), count, poll);
}

size_t write_iso8601(const DateTime& t, char* out) noexcept {
  // Date and clock are rebuilt from the label rather than copied from t, whose own fields may hold
  // day 32 of December.
  const DayAndNanosecond label = label_of(t);
  const CivilDate date = civil_from_days(label.days);
  const CalendarFields clock = clock_of_day(label.nanosecond_of_day);
  char* p = out;
  // Years outside 0 to 9999 get the sign that read_year requires for more than four digits: 10000
  // is written +10000, and -5 is written -0005. The magnitude is formed in unsigned arithmetic,
  // where negation cannot overflow.
  if (date.year < 0 || date.year > 9999) *p++ = date.year < 0 ? '-' : '+';
  const uint64_t year_magnitude =
      date.year < 0 ? 0 - static_cast<uint64_t>(date.year) : static_cast<uint64_t>(date.year);
  p = write_digits(p, year_magnitude, 4);
  *p++ = '-';
  p = write_digits(p, static_cast<uint64_t>(date.month), 2);
  *p++ = '-';
  p = write_digits(p, static_cast<uint64_t>(date.day), 2);
  *p++ = 'T';
  p = write_digits(p, static_cast<uint64_t>(clock.hour), 2);
  *p++ = ':';
  p = write_digits(p, static_cast<uint64_t>(clock.minute), 2);
  *p++ = ':';
  p = write_digits(p, static_cast<uint64_t>(clock.second), 2);
  *p++ = '.';
  p = write_digits(p, static_cast<uint64_t>(clock.nanosecond), 9);
  *p++ = 'Z';
  return static_cast<size_t>(p - out);
}

std::string to_iso8601(const DateTime& t) {
  char text[ISO8601_MAX_LENGTH];
  // write_iso8601 adds no terminating zero, so the length it returns marks the end of the text.
  return std::string(text, write_iso8601(t, text));
}

}  // namespace tempyx
