#pragma once

// Results of many instants written into a caller's buffers: a quantity, a
// frame matrix, a count of nanoseconds or a state vector per instant, each
// bit for bit what the instant gives alone.  The NumPy results of the Python
// module are written by these, into arrays that the bindings allocate.

#include <Eigen/Core>
#include <cstddef>
#include <cstdint>

#include "tempyx/time/builders.hpp"
#include "tempyx/time/datetime.hpp"

namespace tempyx {

// out[i] = records[i].*field for i < count, calling poll (when not null)
// after every POLL_INTERVAL instants.  No heap allocation.
void write_field(const DateTime* records, size_t count, double DateTime::*field, double* out,
                 Poll poll = nullptr);

// The matrix `method` (one of DateTime's six frame methods) of every record,
// row by row: out[9 i + 3 r + c] = (records[i].*method)()(r, c), a C-ordered
// stack of count 3 x 3 matrices, as matrices_of forms them (bit for bit the
// method's own).  Calls poll as write_field does.  No heap allocation.
void write_matrices(const DateTime* records, size_t count,
                    Eigen::Matrix3d (DateTime::*method)() const, double* out, Poll poll = nullptr);

// The smallest and largest counts of nanoseconds since 1970-01-01 0h that a
// 64-bit count holds: -(2^63 - 1) (1677-09-21 00:12:43.145224193) and
// 2^63 - 1 (2262-04-11 23:47:16.854775807).  NumPy's datetime64[ns] keeps
// -2^63 for NaT.
constexpr int64_t UNIX_NANOSECONDS_MIN = -INT64_MAX;
constexpr int64_t UNIX_NANOSECONDS_MAX = INT64_MAX;

// Nanoseconds from 1970-01-01 0h UTC to the instant that t's calendar fields
// denote, counting every day as 86400 s, as NumPy's datetime64 and POSIX
// time count (no leap seconds).  The fields are read as the record's Julian
// date reads them: the day count of julian_day_part (so day 32 of January is
// 1 February, month 13 January of the next year), then hours, minutes,
// seconds and nanoseconds added linearly, each of any sign (minute -53 is 53
// minutes before the hour, second 60 the first second of the next minute),
// in integers, exactly.  False, with out unwritten, where the count lies
// outside UNIX_NANOSECONDS_MIN .. UNIX_NANOSECONDS_MAX.
bool unix_nanoseconds(const DateTime& t, int64_t& out) noexcept;

// unix_nanoseconds of records[i] into out[i] for i < count, calling poll as
// write_field does.  Returns count, or the position of the first record
// outside the range (out is then written up to it).  No heap allocation.
size_t write_unix_nanoseconds(const DateTime* records, size_t count, int64_t* out,
                              Poll poll = nullptr);

// The state vectors of count instants, instant i's position in
// position[3 i .. 3 i + 2] and velocity in velocity[3 i .. 3 i + 2], taken
// from TEME to ITRF (or back) in place: each bit for bit what
// records[i].teme_to_itrf (itrf_to_teme) gives, its matrices formed four
// instants at a time (matrices_of).  Calls poll as write_field does.  No heap
// allocation.
void teme_to_itrf_in_place(const DateTime* records, size_t count, double* position,
                           double* velocity, Poll poll = nullptr);
void itrf_to_teme_in_place(const DateTime* records, size_t count, double* position,
                           double* velocity, Poll poll = nullptr);

}  // namespace tempyx
