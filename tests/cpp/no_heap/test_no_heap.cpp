// Instant set-up, the nutation series and the frame matrices allocate
// nothing on the heap.  Every allocation in the process is counted by
// interposing the C allocator (operator new, Eigen and the C++ library all
// end there), which is why this test is an executable of its own.

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <cerrno>
#include <cstddef>
#include <vector>

#include "tempyx/frames/nutation.hpp"
#include "tempyx/time/array_writers.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/iso8601.hpp"
#include "tempyx/time/julian_date.hpp"
#include "tempyx/time/timedelta.hpp"

// AddressSanitizer supplies its own allocator, which an interposed malloc
// would bypass; sanitized builds skip this check.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEMPYX_SANITIZED_ALLOCATOR 1
#endif
#endif
#ifdef __SANITIZE_ADDRESS__
// The macro GCC sets under AddressSanitizer; the __has_feature test above serves Clang.
#define TEMPYX_SANITIZED_ALLOCATOR 1
#endif

#if defined(__GLIBC__) && !defined(TEMPYX_SANITIZED_ALLOCATOR)

namespace {

using tempyx::DateTime;
using tempyx::TimeDelta;
// Off except inside allocations_in, so allocations made by start-up code and by the test framework
// are not counted. A plain bool with a constant initial value is ready even for malloc calls made
// before main.
bool counting = false;
long allocations = 0;
// Runs inside malloc itself, so it must not allocate, or it would call itself without end.
void note_allocation() {
  if (counting) ++allocations;
}
}  // namespace

extern "C" {
// The GNU C library's own entry points, declared by hand. The replacements below forward to them,
// because calling malloc from malloc would recurse.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

// Defined in the executable, this takes the place of the C library's malloc for the whole process.
// free needs no replacement, since the blocks still come from the library's own allocator.
void* malloc(std::size_t size) noexcept {
  note_allocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  note_allocation();
  return __libc_calloc(count, size);
}
// Counts one for each call, even when the block is resized in place.
void* realloc(void* pointer, std::size_t size) noexcept {
  note_allocation();
  return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  note_allocation();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  note_allocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  note_allocation();
  void* pointer = __libc_memalign(alignment, size);
  // posix_memalign reports failure through its return value, and *out is left untouched.
  if (pointer == nullptr) return ENOMEM;
  *out = pointer;
  return 0;
}
}

namespace {

// Heap allocations made while running f.
template <typename F>
long allocations_in(F&& f) {
  // Resetting first makes each measurement stand alone. Counting ends before the result is
  // returned, so what the EXPECT macros allocate stays out of it.
  allocations = 0;
  counting = true;
  f();
  counting = false;
  return allocations;
}

// The empty assembly takes the value's address and claims to touch memory, so the compiler must
// assume the value is read. Without it, the work under test, or a new/delete pair, could be
// optimised away and the count would mean nothing.
template <typename T>
void keep(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

// Shows that the interposed functions are really reached: the zeros expected by the other tests
// would also appear if the counter were never called.
TEST(NoHeap, TheCounterSeesOperatorNewAndEigenDynamicMatrices) {
  EXPECT_EQ(allocations_in([] {
              std::vector<double> v(3);
              keep(v.data());
            }),
            1);
  EXPECT_EQ(allocations_in([] {
              Eigen::MatrixXd m(3, 3);
              keep(m.data());
            }),
            1);
}

TEST(NoHeap, SettingUpInstantsAllocatesNothing) {
  const long count = allocations_in([] {
    for (int month = 1; month <= 12; ++month) {
      DateTime t(2020, month, 17, 6, 30, 15, 123456789);
      keep(t);
      // Second 60 plus 2000000000 ns, which is two more seconds, runs past the end of the year, so
      // every larger field has to change if the excess is carried.
      DateTime carried(2016, 12, 31, 23, 59, 60, 2000000000);
      keep(carried);
      // Years 1870 to 2090 in steps of 20; those up to 1970 lie before 1972, where the leap-second
      // table starts.
      DateTime outside_tables(1850 + 20 * month, month, 1);
      keep(outside_tables);
      t.setup();
      keep(t);
    }
  });
  EXPECT_EQ(count, 0);
}

TEST(NoHeap, SettingUpInstantsTogetherAllocatesNothing) {
  // Built before counting starts, so only the joint set-up is measured. Eleven instants do not
  // divide into equal batches of 2 to 10, which leaves a remainder to handle, and the dates range
  // from 1700 to 2400.
  DateTime records[11] = {DateTime(2020, 1, 1),    DateTime(1700, 2, 3, 4),  DateTime(2400, 12, 31),
                          DateTime(2016, 12, 31),  DateTime(2017, 1, 1),     DateTime(1992, 5, 1),
                          DateTime(2023, 11, 30),  DateTime(2000, 1, 1, 12), DateTime(1850, 7, 7),
                          DateTime(2100, 3, 3, 3), DateTime(2050, 6, 6)};
  const long count = allocations_in([&] {
    tempyx::set_up_instants(records, 11);
    keep(records);
    double t[tempyx::platform::LANES] = {0.1, 0.2, -0.3, 4.0};
    // The cubes of the values in t, lane by lane: -0.3 gives -0.027 and 4 gives 64. Lanes beyond
    // the fourth are zero in both arrays, so they agree too.
    double t3[tempyx::platform::LANES] = {0.001, 0.008, -0.027, 64.0};
    tempyx::NutationTerms terms[tempyx::platform::LANES];
    tempyx::nutation_iau1980_terms_batch(t, t3, terms);
    keep(terms);
  });
  EXPECT_EQ(count, 0);
}

TEST(NoHeap, JulianDateConversionAndArithmeticAllocateNothing) {
  const DateTime start(2020, 1, 1);
  const TimeDelta step{0, 1, 2, 3, 4, 5, 6};
  const long count = allocations_in([&] {
    for (int i = 0; i < 100; ++i) {
      // Steps of 37.25 days cover about ten years and move the time of day by six hours each time.
      keep(tempyx::jd_to_datetime(2451545.0 + 37.25 * i));
      keep(start + step);
      // Hands the constructor month 0, day -1, hour -3 and negative smaller fields, so set-up from
      // fields below their usual range is counted as well.
      keep(start - step);
    }
  });
  EXPECT_EQ(count, 0);
}

TEST(NoHeap, NutationSeriesAllocatesNothing) {
  const long count = allocations_in([] {
    // Both ways of computing the series are run at the same times, on either side of zero and at
    // zero itself.
    for (double t : {-10.0, -1.0, 0.0, 0.2, 1.0, 10.0}) {
      keep(tempyx::nutation_iau1980(t));
      keep(tempyx::nutation_iau1980_direct(t));
    }
  });
  EXPECT_EQ(count, 0);
}

TEST(NoHeap, FrameMatricesAllocateNothing) {
  const DateTime t(2020, 5, 17, 6, 30);
  // The instant is captured by reference and was built beforehand, so the count covers the frame
  // methods alone.
  const long count = allocations_in([&] {
    keep(t.gtod_to_itrf());
    keep(t.teme_to_gtod());
    keep(t.tod_to_teme());
    keep(t.mod_to_tod());
    keep(t.j2000_to_mod());
    keep(t.itrf_to_j2000());
    keep(t.delta_psi_delta_epsilon());
  });
  EXPECT_EQ(count, 0);
}

TEST(NoHeap, WritersOfManyInstantsAllocateNothing) {
  const DateTime records[7] = {
      DateTime(2020, 1, 1), DateTime(1700, 2, 3, 4), DateTime(2400, 12, 31), DateTime(2016, 12, 31),
      DateTime(2017, 1, 1), DateTime(1992, 5, 1),    DateTime(2023, 11, 30)};
  // The caller supplies all output storage, here on the stack: one value per record, nine per
  // matrix and three per vector. Only the first record's position and velocity are non-zero.
  double values[7];
  double matrices[7 * 9];
  int64_t nanoseconds[7];
  double position[7 * 3] = {7000, 0, 0};
  double velocity[7 * 3] = {0, 7.5, 0};
  const long count = allocations_in([&] {
    tempyx::write_field(records, 7, &DateTime::gast, values);
    keep(values);
    for (auto method : {&DateTime::itrf_to_j2000, &DateTime::gtod_to_itrf, &DateTime::teme_to_gtod,
                        &DateTime::mod_to_tod}) {
      tempyx::write_matrices(records, 7, method, matrices);
      keep(matrices);
    }
    keep(tempyx::write_unix_nanoseconds(records, 7, nanoseconds));
    tempyx::teme_to_itrf_in_place(records, 7, position, velocity);
    // Works on the output of the call before it, in the same buffers.
    tempyx::itrf_to_teme_in_place(records, 7, position, velocity);
    keep(position);
    keep(records[0].teme_to_itrf(tempyx::StateVector{{7000, 0, 0}, {0, 7.5, 0}}));
  });
  EXPECT_EQ(count, 0);
}

TEST(NoHeap, ReadingAndWritingIso8601TextAllocatesNothing) {
  // Besides ordinary timestamps, the texts hold a negative year, the largest int32 year, a day
  // February does not have and plain words, so unusable input is measured too. The results are
  // kept but not compared.
  const char* const texts[] = {"2020-05-17T06:30:15.123456789Z",
                               "2017-01-01T00:59:60.5+01:00",
                               "-0044-03-15",
                               "+2147483647-12-31T23:59:59Z",
                               "2020-02-30",
                               "not a date"};
  // Day 32, hour -1 and nanosecond -5 lie outside the usual ranges, so the writer is given an
  // instant whose fields are not in normal form.
  const DateTime t(2024, 1, 32, -1, 0, 0, -5);
  const long count = allocations_in([&] {
    for (const char* text : texts) {
      tempyx::CalendarFields fields{};
      keep(tempyx::parse_iso8601(text, fields));
      keep(fields);
    }
    char out[tempyx::ISO8601_MAX_LENGTH];
    keep(tempyx::write_iso8601(t, out));
    keep(out);
  });
  EXPECT_EQ(count, 0);
}

}  // namespace

#else

// Reports a skip with its reason, so a build that cannot count allocations does not look like one
// that passed.
TEST(NoHeap, NeedsTheGnuCLibraryWithoutASanToCountAllocations) {
  GTEST_SKIP() << "counting allocations interposes the GNU C library's malloc (__libc_malloc), "
                  "which this C library or this sanitized build does not offer";
}

#endif
