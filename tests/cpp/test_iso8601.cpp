// ISO 8601 text of instants: what is read and refused, what is written, and
// that every label written reads back as itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bit_identity.hpp"
#include "tempyx/time/calendar.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/iso8601.hpp"

namespace {

using tempyx::CalendarFields;
using tempyx::DateTime;
using tempyx::Iso8601Problem;
using tempyx::parse_iso8601;

// Compares the seven fields as they stand, without carrying, so 23:59:60 is not equal to 00:00:00
// of the next day.
bool same_fields(const CalendarFields& a, const CalendarFields& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.nanosecond == b.nanosecond;
}

// For failure messages only. Nothing is padded, and the part after the point is a count of
// nanoseconds: 15 s and 5 ns prints as 15.5, not as 15.000000005.
std::string show(const CalendarFields& f) {
  return std::to_string(f.year) + "-" + std::to_string(f.month) + "-" + std::to_string(f.day) +
         " " + std::to_string(f.hour) + ":" + std::to_string(f.minute) + ":" +
         std::to_string(f.second) + "." + std::to_string(f.nanosecond);
}

TEST(Iso8601, ReadsTheUtcLabel) {
  struct Case {
    const char* text;
    CalendarFields fields;
  };
  // The offset is subtracted to reach UTC: 06:30+05:30 gives 01:00, and 23:59-23:59 gives 47:58,
  // which is 23:58 on the next day. The year limit applies to the result, so the first hour of
  // year INT32_MIN can still be reached from 23:00+23:00.
  const Case cases[] = {
      {"2020-05-17", {2020, 5, 17, 0, 0, 0, 0}},
      {"2020-05-17T06:30", {2020, 5, 17, 6, 30, 0, 0}},
      {"2020-05-17 06:30:15", {2020, 5, 17, 6, 30, 15, 0}},
      {"2020-05-17T06:30:15.5", {2020, 5, 17, 6, 30, 15, 500000000}},
      {"2020-05-17T06:30:15.000000001Z", {2020, 5, 17, 6, 30, 15, 1}},
      {"2020-05-17T06:30:15.123456789", {2020, 5, 17, 6, 30, 15, 123456789}},
      {"2020-05-17T06:30Z", {2020, 5, 17, 6, 30, 0, 0}},
      {"2020-05-17T06:30+00:00", {2020, 5, 17, 6, 30, 0, 0}},
      {"2020-05-17T06:30-00:00", {2020, 5, 17, 6, 30, 0, 0}},
      // Offsets move the label across days, months, years and a leap day.
      {"2020-05-17T06:30+05:30", {2020, 5, 17, 1, 0, 0, 0}},
      {"2020-05-17T01:00+05:30", {2020, 5, 16, 19, 30, 0, 0}},
      {"2020-01-01T00:00:00.25+00:01", {2019, 12, 31, 23, 59, 0, 250000000}},
      {"2019-12-31T23:59-23:59", {2020, 1, 1, 23, 58, 0, 0}},
      {"2020-03-01T00:30+01:00", {2020, 2, 29, 23, 30, 0, 0}},
      {"2100-03-01T00:30+01:00", {2100, 2, 28, 23, 30, 0, 0}},
      // Second 60 stays as written, after the offset.
      {"2016-12-31T23:59:60Z", {2016, 12, 31, 23, 59, 60, 0}},
      {"2017-01-01T00:59:60.5+01:00", {2016, 12, 31, 23, 59, 60, 500000000}},
      {"2016-12-31T18:59:60-05:00", {2016, 12, 31, 23, 59, 60, 0}},
      // Years: four digits, or expanded with a sign.
      {"0000-01-01", {0, 1, 1, 0, 0, 0, 0}},
      {"9999-12-31T23:59:59.999999999", {9999, 12, 31, 23, 59, 59, 999999999}},
      {"-0044-03-15", {-44, 3, 15, 0, 0, 0, 0}},
      {"+10000-01-01", {10000, 1, 1, 0, 0, 0, 0}},
      {"+2020-05-17", {2020, 5, 17, 0, 0, 0, 0}},
      {"-0000-02-29", {0, 2, 29, 0, 0, 0, 0}},
      {"-0004-02-29", {-4, 2, 29, 0, 0, 0, 0}},
      {"+2147483647-12-31T23:59:59.999999999Z", {INT32_MAX, 12, 31, 23, 59, 59, 999999999}},
      {"-2147483648-01-01T00:00", {INT32_MIN, 1, 1, 0, 0, 0, 0}},
      {"-2147483648-01-01T23:00+23:00", {INT32_MIN, 1, 1, 0, 0, 0, 0}},
      {"-2020-05-17T06:30:15.1Z", {-2020, 5, 17, 6, 30, 15, 100000000}},
      {"+0000002020-05-17", {2020, 5, 17, 0, 0, 0, 0}},
      {"-2147483648-12-31T23:59:59.999999999+23:59", {INT32_MIN, 12, 31, 0, 0, 59, 999999999}},
  };
  for (const Case& c : cases) {
    // No expected row has -1 in a field other than a year, so a field the parser leaves unset is
    // noticed, including the time fields that a date alone must set to 0.
    CalendarFields f{-1, -1, -1, -1, -1, -1, -1};
    ASSERT_EQ(parse_iso8601(c.text, f), Iso8601Problem::none) << c.text;
    EXPECT_TRUE(same_fields(f, c.fields)) << c.text << " read as " << show(f);
  }
}

TEST(Iso8601, RefusesTheRest) {
  struct Case {
    // A string_view carries its length, which the row with an embedded NUL needs: as a C string it
    // would end after "2020-05-17" and read as a valid date.
    std::string_view text;
    Iso8601Problem problem;
  };
  using P = Iso8601Problem;
  // The shape of the text is told apart from the range of its numbers. A signed year of ten digits
  // that does not fit int32 is a year problem, while one of eleven or more digits, or of three, is
  // malformed, even where leading zeros keep the value small. The last two rows have a year that
  // fits as written but leaves the range once the offset is applied: 23:30-01:00 on the last day
  // of INT32_MAX falls in the following year.
  const Case cases[] = {
      {"", P::malformed},
      {"2020", P::malformed},
      {"2020-05", P::malformed},
      {"2020-5-17", P::malformed},
      {"20200517", P::malformed},
      {"20200-05-17", P::malformed},
      {"+202-05-17", P::malformed},
      {"2020-05-17T", P::malformed},
      {"2020-05-17T06", P::malformed},
      {"2020-05-17T6:30", P::malformed},
      {"2020-05-17t06:30", P::malformed},
      {"2020-05-17T06:30z", P::malformed},
      {"2020-05-17T06:30:15,5", P::malformed},
      {"2020-05-17T06:30:15.", P::malformed},
      {"2020-05-17T06:30:15.1234567890", P::malformed},
      {"2020-05-17T06:30.5", P::malformed},
      {"2020-05-17T06:30:15+05", P::malformed},
      {"2020-05-17T06:30:15+0530", P::malformed},
      {"2020-05-17T06:30:15+05:30:15", P::malformed},
      {"2020-05-17Z", P::malformed},
      {"2020-05-17T06:30ZZ", P::malformed},
      {" 2020-05-17", P::malformed},
      {"2020-05-17 ", P::malformed},
      {"2020-05-17  06:30", P::malformed},
      {"2020-W20-7", P::malformed},
      {"2020-138", P::malformed},
      {"2020-05-17T06:30:1", P::malformed},
      {std::string_view("2020-05-17\0", 11), P::malformed},
      {"\xef\xbc\x92\xef\xbc\x90\xef\xbc\x92\xef\xbc\x90-05-17", P::malformed},
      {"2020-00-17", P::month},
      {"2020-13-17", P::month},
      {"2020-05-00", P::day},
      {"2020-04-31", P::day},
      {"2021-02-29", P::day},
      {"1900-02-29", P::day},
      {"-0100-02-29", P::day},
      {"2020-05-17T24:00", P::hour},
      {"2020-05-17T23:60", P::minute},
      {"2020-05-17T23:59:61", P::second},
      {"2020-05-17T23:59:99", P::second},
      {"2020-05-17T06:30+24:00", P::offset},
      {"2020-05-17T06:30-05:60", P::offset},
      {"+2147483648-01-01", P::year},
      {"-2147483649-12-31", P::year},
      {"+9999999999-01-01", P::year},
      {"+99999999999-01-01", P::malformed},
      {"+0000000000002020-01-01", P::malformed},
      {"+2147483647-12-31T23:30-01:00", P::year},
      {"-2147483648-01-01T00:30+01:00", P::year},
  };
  for (const Case& c : cases) {
    // Seven different values, so that a refused text is seen to leave the output untouched: a
    // partial write before the problem was found would change at least one of them.
    CalendarFields f{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(parse_iso8601(c.text, f), c.problem) << c.text;
    if (c.problem != P::none) {
      EXPECT_TRUE(same_fields(f, CalendarFields{1, 2, 3, 4, 5, 6, 7})) << c.text;
    }
  }
}

TEST(Iso8601, ErrorsQuoteTheTextAndSayWhy) {
  // FAIL returns from the test when nothing is thrown, and an exception of another type is not
  // caught here, so googletest reports it as a failure.
  try {
    tempyx::datetime_from_iso8601("2020-13-01");
    FAIL() << "no error";
  } catch (const tempyx::InvalidIso8601& e) {
    EXPECT_EQ(std::string(e.what()), "invalid ISO 8601 instant '2020-13-01': month outside 01-12");
    EXPECT_EQ(e.problem(), Iso8601Problem::month);
    // A text read on its own has no index, and its message has no "element" prefix; the batch
    // reader supplies both.
    EXPECT_EQ(e.element(), tempyx::InvalidIso8601::NO_ELEMENT);
  }
  // The explicit length of 7 counts the bytes i, t, ', s, backslash, newline and 0x80. In the
  // message the quote and the backslash each gain a backslash, while the newline and the non-ASCII
  // byte become two-digit hex escapes, which keeps the message printable on one line.
  const std::string odd("it's\\\n\x80", 7);
  EXPECT_EQ(tempyx::InvalidIso8601(odd, Iso8601Problem::malformed).what(),
            "invalid ISO 8601 instant 'it\\'s\\\\\\x0a\\x80': " +
                std::string(describe(Iso8601Problem::malformed)));
  // Only the first 64 of the 100 characters are quoted, and the dots stand outside the closing
  // quote so that they cannot be taken for part of the text. The third argument becomes the
  // "element 3" prefix.
  const std::string long_text(100, '9');
  EXPECT_EQ(tempyx::InvalidIso8601(long_text, Iso8601Problem::malformed, 3).what(),
            "element 3: invalid ISO 8601 instant '" + std::string(64, '9') +
                "'...: " + std::string(describe(Iso8601Problem::malformed)));
}

TEST(Iso8601, WritesTheLabelTheFieldsDenote) {
  struct Case {
    DateTime t;
    const char* text;
  };
  // Fields out of range are carried in both directions. Month 0 is December of the year before, so
  // month -9 of 2010 is March 2009. For 2024-03-01 with -1 h, -2 min, -3 s and -4 ns the label
  // goes back through 23:00, 22:58 and 22:57:57 to 22:57:56.999999996 on 29 February. Second 60 is
  // carried too, unlike in the parser, which keeps it. The last row gives a year one past
  // INT32_MAX, which can be written but is refused when read.
  const Case cases[] = {
      {DateTime(2020, 5, 17, 6, 30), "2020-05-17T06:30:00.000000000Z"},
      {DateTime(2024, 3, 9, 7, 5, 3, 120000000), "2024-03-09T07:05:03.120000000Z"},
      {DateTime(2024, 1, 1, 0, 0, 0, 5), "2024-01-01T00:00:00.000000005Z"},
      {DateTime(2010, 1, 32), "2010-02-01T00:00:00.000000000Z"},
      {DateTime(2009, 13, 1), "2010-01-01T00:00:00.000000000Z"},
      {DateTime(2010, 0, 31), "2009-12-31T00:00:00.000000000Z"},
      {DateTime(2010, -9, 1), "2009-03-01T00:00:00.000000000Z"},
      {DateTime(2016, 12, 31, 23, 59, 60), "2017-01-01T00:00:00.000000000Z"},
      {DateTime(2024, 1, 1, 0, 0, -1), "2023-12-31T23:59:59.000000000Z"},
      {DateTime(2024, 1, 1, 0, 0, 0, -1), "2023-12-31T23:59:59.999999999Z"},
      {DateTime(2024, 3, 1, -1, -2, -3, -4), "2024-02-29T22:57:56.999999996Z"},
      {DateTime(0, 1, 1), "0000-01-01T00:00:00.000000000Z"},
      {DateTime(9999, 12, 31, 23, 59, 59, 999999999), "9999-12-31T23:59:59.999999999Z"},
      {DateTime(10000, 1, 1), "+10000-01-01T00:00:00.000000000Z"},
      {DateTime(-1, 12, 31), "-0001-12-31T00:00:00.000000000Z"},
      {DateTime(-44, 3, 15), "-0044-03-15T00:00:00.000000000Z"},
      {DateTime(INT32_MIN, 1, 1), "-2147483648-01-01T00:00:00.000000000Z"},
      {DateTime(INT32_MAX, 12, 31, 23, 59, 59, 999999999), "+2147483647-12-31T23:59:59.999999999Z"},
      {DateTime(INT32_MAX, 12, 32), "+2147483648-01-01T00:00:00.000000000Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tempyx::to_iso8601(c.t), c.text);
  }
  // Fields a script assigned past their carry, at the int32 extremes.
  DateTime t(2020, 1, 1);
  // Assigned directly, so no constructor sees these values and the carry is left to the writer.
  // INT32_MIN nanoseconds are -2.147483648 s, which borrows three whole seconds and leaves the
  // fraction .852516352.
  t.hour = INT32_MAX;
  t.nanosecond = INT32_MIN;
  t.second = INT32_MIN;
  EXPECT_EQ(tempyx::to_iso8601(t), "+246935-09-21T03:45:49.852516352Z");
  // The label's year lies well below INT32_MIN here, since the months alone take it back by about
  // 179 million years. The length returned must still fit a buffer of exactly ISO8601_MAX_LENGTH
  // characters.
  DateTime widest(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN);
  char text[tempyx::ISO8601_MAX_LENGTH];
  EXPECT_LE(tempyx::write_iso8601(widest, text), tempyx::ISO8601_MAX_LENGTH);
}

// Every normalised label of a year in the int32 range reads back from its
// text as the same fields, and the label a record's fields denote survives
// the trip through text for any fields whose label's year fits.
TEST(Iso8601, WrittenLabelsReadBack) {
  std::mt19937_64 random(30);
  // The bounds are the first and last day whose year fits int32, so calendar_fields_of has to
  // succeed for each day drawn below.
  std::uniform_int_distribution<int64_t> day_count(tempyx::days_from_civil(INT32_MIN, 1, 1),
                                                   tempyx::days_from_civil(INT32_MAX, 12, 31));
  std::uniform_int_distribution<int64_t> near_now(-1000000, 1000000);
  std::uniform_int_distribution<int64_t> time_of_day(0, tempyx::NANOSECONDS_PER_DAY - 1);
  const int count = 200000 / TEMPYX_TEST_SCALE;
  for (int i = 0; i < count; ++i) {
    CalendarFields f{};
    // A uniform draw over some four billion years would almost never give a four-digit year. Every
    // second draw therefore stays within a million days, about 2,700 years, of day zero, which
    // covers plain and short negative years as well.
    const int64_t days = i % 2 == 0 ? day_count(random) : near_now(random);
    ASSERT_TRUE(tempyx::calendar_fields_of(days, time_of_day(random), f));
    const DateTime t(DateTime::FieldsOnly{}, f.year, f.month, f.day, f.hour, f.minute, f.second,
                     f.nanosecond);
    const std::string text = tempyx::to_iso8601(t);
    CalendarFields back{};
    ASSERT_EQ(parse_iso8601(text, back), Iso8601Problem::none) << text;
    ASSERT_TRUE(same_fields(back, f)) << text << " read as " << show(back);
  }
  // These fields are deliberately not normalised. The wide range serves for days, hours, minutes
  // and seconds; even 100000 days move the label by only about 274 years, so its year stays far
  // inside int32 and the text can be read back. The years still cross both 0 and 9999, where the
  // written form changes.
  std::uniform_int_distribution<int32_t> year(-3000, 12000), month(-9, 14), any(-100000, 100000),
      nanosecond(INT32_MIN, INT32_MAX);
  for (int i = 0; i < count; ++i) {
    const DateTime t(DateTime::FieldsOnly{}, year(random), month(random), any(random), any(random),
                     any(random), any(random), nanosecond(random));
    // The fields read back are normalised and so differ from the random ones. The day number and
    // the nanosecond of the day are what both records must share.
    const tempyx::DayAndNanosecond label = tempyx::label_of(t);
    const DateTime back = tempyx::datetime_from_iso8601(tempyx::to_iso8601(t));
    const tempyx::DayAndNanosecond back_label = tempyx::label_of(back);
    ASSERT_EQ(back_label.days, label.days) << tempyx::to_iso8601(t);
    ASSERT_EQ(back_label.nanosecond_of_day, label.nanosecond_of_day) << tempyx::to_iso8601(t);
  }
}

// The label's day is that of the record's Julian date, whatever the fields.
TEST(Iso8601, LabelIsTheDayOfTheJulianDate) {
  std::mt19937_64 random(31);
  std::uniform_int_distribution<int32_t> year(1600, 2600), month(-9, 14), day(-40, 70),
      hour(-30, 50), minute(-100, 130), second(-100, 130), nanosecond(-2000000000, 2000000000);
  for (int i = 0; i < 20000; ++i) {
    const DateTime t(DateTime::FieldsOnly{}, year(random), month(random), day(random), hour(random),
                     minute(random), second(random), nanosecond(random));
    const tempyx::DayAndNanosecond label = tempyx::label_of(t);
    const double jd = tempyx::detail::julian_date_utc(t);
    // Rebuilds the Julian date from the label alone: whole days from the Unix epoch plus the
    // elapsed fraction of the day.
    const double label_jd = tempyx::JD_UNIX_EPOCH + static_cast<double>(label.days) +
                            static_cast<double>(label.nanosecond_of_day) /
                                static_cast<double>(tempyx::NANOSECONDS_PER_DAY);
    // Doubles near a Julian date of 2.4 million are about 4.7e-10 day apart, so exact equality
    // cannot be asked for. The tolerance of 1e-8 day is about 0.9 ms, while a label on the wrong
    // day would be off by a whole day.
    ASSERT_NEAR(label_jd, jd, 1e-8) << i;
  }
}

TEST(Iso8601, BatchEqualsEachTextAloneAndNamesTheFirstBadText) {
  const std::vector<std::string> texts = {
      "2020-05-17T06:30:15.123456789Z", "2016-12-31T23:59:60Z", "1850-01-01",
      "2017-01-01T00:59:60.5+01:00",    "-0044-03-15T12:00",    "2100-02-28T23:00-05:00"};
  std::vector<std::string_view> views;
  // The views point into the strings of texts, which must stay alive and unchanged until the last
  // call. With six texts this makes 4200 views.
  for (int copy = 0; copy < 700; ++copy) {
    for (const std::string& text : texts) views.emplace_back(text);
  }
  const tempyx::DateTimeArray built = tempyx::instants_of_iso8601(views.data(), views.size());
  ASSERT_EQ(built.datetimes.size(), views.size());
  for (size_t i = 0; i < views.size(); ++i) {
    // An empty string means that no field differs, so each record of the batch must match the one
    // built from the same text alone.
    ASSERT_EQ(tempyx::testing::differing_fields(built.datetimes[i],
                                                tempyx::datetime_from_iso8601(views[i])),
              "")
        << i;
  }
  EXPECT_EQ(tempyx::instants_of_iso8601(views.data(), 0).datetimes.size(), 0u);
  // Two bad texts with different problems: the error must name the lower index and its own
  // problem, a day outside the month, and not the malformed text at 3000.
  views[2500] = "2020-02-30";
  views[3000] = "nonsense";
  try {
    tempyx::instants_of_iso8601(views.data(), views.size());
    FAIL() << "no error";
  } catch (const tempyx::InvalidIso8601& e) {
    EXPECT_EQ(std::string(e.what()),
              "element 2500: invalid ISO 8601 instant '2020-02-30': day outside the month");
    EXPECT_EQ(e.element(), 2500u);
  }
}

// At namespace scope because the callback is a plain function without arguments, which has no
// other place to keep its count.
int polls = 0;
void count_poll() { ++polls; }

TEST(Iso8601, BatchPollsWhileItReadsAndBuilds) {
  const std::vector<std::string_view> views(10 * tempyx::POLL_INTERVAL, "2020-01-01");
  // The counter outlives a test run, so it is reset here; otherwise repeating the test in one
  // process would add to the old count.
  polls = 0;
  tempyx::instants_of_iso8601(views.data(), views.size(), &count_poll);
  // Ten intervals of texts give twenty polls, twice what one poll per interval in a single pass
  // would give. A change to how often either stage polls shows up in this exact count.
  EXPECT_EQ(polls, 20);
}

}  // namespace
