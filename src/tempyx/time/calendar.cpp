#include "tempyx/time/calendar.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tempyx/time/checked.hpp"
#include "tempyx/time/datetime.hpp"

namespace tempyx {

// Both algorithms count in eras of 400 years (146097 days) from 0000-03-01,
// with the years beginning in March so that the leap day ends them.

int64_t days_from_civil(int64_t year, int32_t month, int64_t day) noexcept {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;                                     // 0 .. 399
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;  // of day 1
  const int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // 0 .. 146096
  return era * 146097 + day_of_era + (day - 1) - 719468;
}

CivilDate civil_from_days(int64_t days) noexcept {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;  // 0 .. 146096
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // 0 .. 365
  const int64_t month_from_march = (5 * day_of_year + 2) / 153;                // 0 .. 11
  const auto day = static_cast<int32_t>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const auto month =
      static_cast<int32_t>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

CalendarFields clock_of_day(int64_t nanosecond_of_day) noexcept {
  const int64_t seconds = nanosecond_of_day / NANOSECONDS_PER_SECOND;
  CalendarFields f{};
  f.hour = static_cast<int32_t>(seconds / 3600);
  f.minute = static_cast<int32_t>(seconds / 60 % 60);
  f.second = static_cast<int32_t>(seconds % 60);
  f.nanosecond = static_cast<int32_t>(nanosecond_of_day % NANOSECONDS_PER_SECOND);
  return f;
}

bool fits_year_field(int64_t year) noexcept {
  return year >= std::numeric_limits<int32_t>::min() && year <= std::numeric_limits<int32_t>::max();
}

bool calendar_fields_of(int64_t days, int64_t nanosecond_of_day, CalendarFields& fields) noexcept {
  const CivilDate date = civil_from_days(days);
  if (!fits_year_field(date.year)) return false;
  fields = clock_of_day(nanosecond_of_day);
  fields.year = static_cast<int32_t>(date.year);
  fields.month = date.month;
  fields.day = date.day;
  return true;
}

namespace {

using detail::floor_div;

// |v| as an unsigned count (INT64_MIN included).
uint64_t magnitude(int64_t v) {
  return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// a * b into product when |a * b| <= limit (limit < 2^63); false otherwise.
bool product_within(int64_t a, int64_t b, int64_t limit, int64_t& product) {
  const uint64_t b_magnitude = magnitude(b);
  if (b_magnitude != 0 && magnitude(a) > static_cast<uint64_t>(limit) / b_magnitude) return false;
  product = a * b;
  return true;
}

// ticks * nanoseconds (0 <= nanoseconds < NANOSECONDS_PER_DAY) as days and
// nanoseconds of the day, exactly; false when the days pass LABEL_DAYS_LIMIT.
bool scaled_nanoseconds(int64_t ticks, int64_t nanoseconds, DayAndNanosecond& out) {
  if (nanoseconds == 0 || magnitude(ticks) <= static_cast<uint64_t>(INT64_MAX / nanoseconds)) {
    // Quotient and remainder, the remainder then made non-negative: the
    // floored days times a day may pass INT64_MIN when total is near it.
    const int64_t total = ticks * nanoseconds;
    out.days = total / NANOSECONDS_PER_DAY;
    out.nanosecond_of_day = total % NANOSECONDS_PER_DAY;
    if (out.nanosecond_of_day < 0) {
      out.nanosecond_of_day += NANOSECONDS_PER_DAY;
      --out.days;
    }
    return true;
  }
  // |ticks| * nanoseconds by Horner's rule on 16-bit pieces of |ticks|: each
  // partial product and each shifted remainder stays below 2^63.
  const uint64_t t = magnitude(ticks);
  int64_t days = 0;
  int64_t rest = 0;  // 0 .. NANOSECONDS_PER_DAY - 1
  for (int shift = 48; shift >= 0; shift -= 16) {
    if (days > (LABEL_DAYS_LIMIT >> 16)) return false;
    days = days * 65536 + rest * 65536 / NANOSECONDS_PER_DAY;
    rest = rest * 65536 % NANOSECONDS_PER_DAY;
    const int64_t piece = static_cast<int64_t>((t >> shift) & 0xFFFF) * nanoseconds;
    days += piece / NANOSECONDS_PER_DAY;
    rest += piece % NANOSECONDS_PER_DAY;
    if (rest >= NANOSECONDS_PER_DAY) {
      rest -= NANOSECONDS_PER_DAY;
      ++days;
    }
  }
  if (ticks < 0 && rest != 0) {
    out.days = -days - 1;
    out.nanosecond_of_day = NANOSECONDS_PER_DAY - rest;
  } else {
    out.days = ticks < 0 ? -days : days;
    out.nanosecond_of_day = rest;
  }
  return true;
}

// Nanoseconds of each sub-day base, by TickBase from hour on.
constexpr int64_t NANOSECONDS_OF_BASE[] = {3600 * NANOSECONDS_PER_SECOND,
                                           60 * NANOSECONDS_PER_SECOND,
                                           NANOSECONDS_PER_SECOND,
                                           1000000,
                                           1000,
                                           1};

}  // namespace

bool label_of_ticks(int64_t ticks, TickUnit unit, DayAndNanosecond& label) noexcept {
  if (unit.multiple < 1) return false;
  int64_t days = 0;
  switch (unit.base) {
    case TickBase::year:
    case TickBase::month: {
      constexpr int64_t MONTHS_LIMIT = int64_t{1} << 43;  // years far below 2^40
      int64_t per_tick = unit.multiple;
      int64_t months = 0;
      if ((unit.base == TickBase::year && !product_within(per_tick, 12, MONTHS_LIMIT, per_tick)) ||
          !product_within(ticks, per_tick, MONTHS_LIMIT, months)) {
        return false;
      }
      const int64_t years = floor_div(months, 12);
      label.days = days_from_civil(1970 + years, static_cast<int32_t>(months - years * 12 + 1), 1);
      label.nanosecond_of_day = 0;
      return true;
    }
    case TickBase::week:
    case TickBase::day: {
      int64_t per_tick = unit.multiple;
      if ((unit.base == TickBase::week &&
           !product_within(per_tick, 7, LABEL_DAYS_LIMIT, per_tick)) ||
          !product_within(ticks, per_tick, LABEL_DAYS_LIMIT, days)) {
        return false;
      }
      label.days = days;
      label.nanosecond_of_day = 0;
      return true;
    }
    default:
      break;
  }
  // A tick of a base shorter than a day: whole days and a remainder shorter
  // than a day, each taken ticks times.
  const int64_t base =
      NANOSECONDS_OF_BASE[static_cast<int>(unit.base) - static_cast<int>(TickBase::hour)];
  const int64_t per_day = NANOSECONDS_PER_DAY / base;
  DayAndNanosecond rest{};
  if (!product_within(ticks, unit.multiple / per_day, LABEL_DAYS_LIMIT, days) ||
      !scaled_nanoseconds(ticks, unit.multiple % per_day * base, rest)) {
    return false;
  }
  if (magnitude(rest.days) > static_cast<uint64_t>(LABEL_DAYS_LIMIT)) return false;
  label.days = days + rest.days;
  label.nanosecond_of_day = rest.nanosecond_of_day;
  return magnitude(label.days) <= static_cast<uint64_t>(LABEL_DAYS_LIMIT);
}

namespace {

// 86400e9 = 2^16 * 1318359375: the nanoseconds of a day as a power of two
// and an odd factor below 2^31.
constexpr int DAY_TWO_EXPONENT = 16;
constexpr uint32_t DAY_ODD_FACTOR = 1318359375;
static_assert((int64_t{DAY_ODD_FACTOR} << DAY_TWO_EXPONENT) == NANOSECONDS_PER_DAY,
              "the nanoseconds of a day");

// A finite, non-zero double as mantissa * 2^exponent (IEEE 754 binary64).
struct Binary {
  uint64_t mantissa;  // below 2^53
  int exponent;       // -1074 .. 971
  bool negative;
};
static_assert(std::numeric_limits<double>::is_iec559, "IEEE 754 doubles");

Binary binary_of(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  Binary b;
  b.negative = (bits >> 63) != 0;
  b.mantissa = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
  b.exponent = (biased == 0 ? 1 : biased) - 1075;
  return b;
}

// A non-negative number below 2^33 with a fixed number of bits after the
// point, in 32-bit limbs, least significant first: wide enough for the sum
// of any doubles below 2 (whose lowest bit is 2^-1074 at least) and its
// product by a factor below 2^31.
class FixedPoint {
 public:
  // Zero, with `fraction_bits` (17 .. 1126) bits after the point.
  explicit FixedPoint(int fraction_bits)
      : limbs_((fraction_bits + 33) / 32 + 1), fraction_bits_(fraction_bits) {
    for (int i = 0; i < limbs_; ++i) limb_[i] = 0;
  }

  int fraction_bits() const { return fraction_bits_; }

  // Adds or subtracts mantissa * 2^(exponent), exactly; exponent >=
  // -fraction_bits, and the result stays within range.
  void add(uint64_t mantissa, int exponent, bool subtract) {
    const int shift = exponent + fraction_bits_;
    const int first = shift / 32;
    const int offset = shift % 32;
    // The mantissa shifted by `offset`, in three 32-bit pieces.
    const uint64_t low = mantissa << offset;
    const uint64_t high = offset == 0 ? 0 : mantissa >> (64 - offset);
    const uint32_t pieces[3] = {static_cast<uint32_t>(low), static_cast<uint32_t>(low >> 32),
                                static_cast<uint32_t>(high)};
    uint64_t carry = 0;  // a carry, or a borrow when subtracting
    for (int i = first; i < limbs_; ++i) {
      const uint64_t piece = i - first < 3 ? pieces[i - first] : 0;
      if (piece == 0 && carry == 0 && i - first >= 3) break;
      if (subtract) {
        const uint64_t taken = piece + carry;
        carry = limb_[i] < taken ? 1 : 0;
        limb_[i] = static_cast<uint32_t>(limb_[i] + (carry << 32) - taken);
      } else {
        const uint64_t sum = uint64_t{limb_[i]} + piece + carry;
        limb_[i] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
      }
    }
  }

  void multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < limbs_; ++i) {
      const uint64_t product = uint64_t{limb_[i]} * factor + carry;
      limb_[i] = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
  }

  // The 64 bits from bit `from` (counted from the lowest limb's lowest bit).
  uint64_t bits_from(int from) const {
    const int first = from / 32;
    const int offset = from % 32;
    const uint64_t low = uint64_t{limb(first)} | uint64_t{limb(first + 1)} << 32;
    const uint64_t high = limb(first + 2);
    return offset == 0 ? low : (low >> offset) | (high << (64 - offset));
  }

  bool bit(int at) const { return ((limb(at / 32) >> (at % 32)) & 1) != 0; }

  bool any_below(int at) const {
    for (int i = 0; i < at / 32; ++i) {
      if (limb_[i] != 0) return true;
    }
    return (limb(at / 32) & ((uint32_t{1} << (at % 32)) - 1)) != 0;
  }

 private:
  static constexpr int MAX_LIMBS = 38;
  uint32_t limb(int i) const { return i < limbs_ ? limb_[i] : 0; }

  uint32_t limb_[MAX_LIMBS];
  int limbs_;
  int fraction_bits_;
};

// The nanoseconds of (fraction + 1/2 + error) days (0 <= fraction < 1, a
// multiple of 2^-52; |error| <= 2^-13), rounded to the nearest, ties to
// even.  nanoseconds_near settles most from doubles: its three roundings
// are at most 2^-7, 2^-21 and 2^-7 ns (the products stay below 2^47 and
// 2^34, their sum below 2^47), so unless the estimate lies within 2^-6 +
// 2^-12 ns of a half nanosecond, where it gives -1, its nearest integer is
// the exact one's.
// nanoseconds_exactly settles every case, in integers.
int64_t nanoseconds_near(double fraction, double error);
int64_t nanoseconds_exactly(double fraction, double error);

}  // namespace

bool label_of_julian_date(double jd1, double jd2, DayAndNanosecond& label) noexcept {
  if (!std::isfinite(jd1) || !std::isfinite(jd2)) return false;
  // jd1 + jd2 = sum + error exactly (Knuth's two-sum, D. E. Knuth, The Art of
  // Computer Programming, vol. 2, 1969, 4.2.2).  Where |sum| < 2^40 no step
  // overflows: parts that large and that close cancel exactly (Sterbenz).
  const double sum = jd1 + jd2;
  if (!(std::fabs(sum) < 0x1p40)) return false;
  const double back = sum - jd1;
  const double error = (jd1 - (sum - back)) + (jd2 - back);  // |error| <= 2^-13
  // floor(sum), inline: below 2^52 the conversion truncates exactly.
  auto whole = static_cast<int64_t>(sum);
  if (static_cast<double>(whole) > sum) --whole;
  const double fraction = sum - static_cast<double>(whole);  // exact, 0 <= fraction < 1
  // jd1 + jd2 - JD_UNIX_EPOCH = (whole - 2440588) + (fraction + 1/2 + error),
  // the second term between 0 and 2 days.
  int64_t days = whole - 2440588;
  int64_t nanoseconds = std::fabs(sum) >= 1 ? nanoseconds_near(fraction, error) : -1;
  if (nanoseconds < 0) nanoseconds = nanoseconds_exactly(fraction, error);
  if (nanoseconds >= NANOSECONDS_PER_DAY) {
    nanoseconds -= NANOSECONDS_PER_DAY;
    ++days;
  }
  label.days = days;
  label.nanosecond_of_day = nanoseconds;
  return true;
}

namespace {

int64_t nanoseconds_near(double fraction, double error) {
  constexpr auto DAY = static_cast<double>(NANOSECONDS_PER_DAY);
  const double approximate = (fraction + 0.5) * DAY + error * DAY;           // positive, below 2^47
  const auto below = static_cast<int64_t>(approximate);                      // its floor
  const double above_half = approximate - static_cast<double>(below) - 0.5;  // exact
  if (!(std::fabs(above_half) > 0x1.04p-6)) return -1;                       // 2^-6 + 2^-12
  return below + (above_half > 0 ? 1 : 0);
}

int64_t nanoseconds_exactly(double fraction, double error) {
  // fraction + 1/2 + error placed exactly in one fixed-point number, then
  // multiplied by the nanoseconds of a day: by the odd factor, and by the
  // power of two by moving the point.
  const Binary f = binary_of(fraction);
  const Binary e = binary_of(error);
  int fraction_bits = DAY_TWO_EXPONENT + 1;
  if (f.mantissa != 0) fraction_bits = std::max(fraction_bits, -f.exponent);
  if (e.mantissa != 0) fraction_bits = std::max(fraction_bits, -e.exponent);
  FixedPoint value(fraction_bits);
  value.add(1, -1, false);
  if (f.mantissa != 0) value.add(f.mantissa, f.exponent, false);
  if (e.mantissa != 0) value.add(e.mantissa, e.exponent, e.negative);
  value.multiply(DAY_ODD_FACTOR);
  const int point = fraction_bits - DAY_TWO_EXPONENT;  // of the nanoseconds, now
  auto nanoseconds = static_cast<int64_t>(value.bits_from(point));
  if (value.bit(point - 1) && (value.any_below(point - 1) || (nanoseconds & 1) != 0)) {
    ++nanoseconds;
  }
  return nanoseconds;
}

}  // namespace

int32_t days_in_month(int64_t year, int32_t month) noexcept {
  static constexpr int32_t LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return LENGTHS[month - 1] + (month == 2 && leap ? 1 : 0);
}

DayAndNanosecond label_of(const DateTime& t) noexcept {
  using detail::floor_div;
  // The day of julian_day_part, by the integer calendar for months 1 to 12
  // (the two agree there for every year and day, and the integers cost
  // less); otherwise from the day part itself, a half-integer below 2^53
  // whose difference with the epoch is exact.
  const int64_t day = t.month >= 1 && t.month <= 12
                          ? days_from_civil(t.year, t.month, t.day)
                          : static_cast<int64_t>(detail::julian_day_part(t) - JD_UNIX_EPOCH);
  const int64_t seconds =
      detail::clock_seconds(t) + floor_div(t.nanosecond, NANOSECONDS_PER_SECOND);
  const int64_t nanosecond =
      t.nanosecond - floor_div(t.nanosecond, NANOSECONDS_PER_SECOND) * NANOSECONDS_PER_SECOND;
  const int64_t days = floor_div(seconds, SECONDS_PER_DAY_EXACT);
  const int64_t second_of_day = seconds - days * SECONDS_PER_DAY_EXACT;
  return {day + days, second_of_day * NANOSECONDS_PER_SECOND + nanosecond};
}

}  // namespace tempyx
