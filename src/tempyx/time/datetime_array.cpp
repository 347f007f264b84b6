/*
 * Keeps a vector of instants and reads one field or one frame matrix from each of them. The
 * constructor refuses lengths that int32 cannot count, which the casts in size() and the indexing
 * rely on. The macro-made scalar accessors go through get_double_attribute; the matrix accessors
 * go through get_matrix_attribute to matrices_of, which picks a batch routine by comparing member
 * pointers or else calls the method record by record.
 */
#include "tempyx/time/datetime_array.hpp"

#include <stdexcept>
#include <string>
#include <utility>

#include "tempyx/frames/rotation_lanes.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/platform/memory.hpp"

namespace tempyx {

DateTimeArray::DateTimeArray(std::vector<DateTime> datetimes) : datetimes(std::move(datetimes)) {
  // The parameter hides the member of the same name, so this-> is needed: the bare name is the
  // vector just moved from, whose size no longer tells the length.
  if (this->datetimes.size() > static_cast<size_t>(INT32_MAX)) {
    throw std::length_error("DateTimeArray holds at most 2147483647 instants");
  }
}

int32_t DateTimeArray::size() const { return static_cast<int32_t>(datetimes.size()); }

DateTime DateTimeArray::operator[](int32_t index) const {
  const int64_t n = size();
  // With 5 elements, -1 becomes 4 and -5 becomes 0, while -6 becomes -1 and throws. An empty array
  // refuses every index.
  const int64_t position = index < 0 ? int64_t{index} + n : int64_t{index};
  if (position < 0 || position >= n) {
    throw std::out_of_range("DateTimeArray index " + std::to_string(index) +
                            " out of range for length " + std::to_string(n));
  }
  return datetimes[static_cast<size_t>(position)];
}

std::vector<double> DateTimeArray::get_double_attribute(double DateTime::*field) const {
  const int32_t n = size();
  std::vector<double> values;
  values.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) values.push_back(datetimes[i].*field);
  return values;
}

namespace {

// Records are read one cache line each, 176 bytes apart, between stretches
// of work that keep the CPU from running ahead to the next ones: the group
// PREFETCH_DISTANCE records ahead is requested first.
constexpr size_t PREFETCH_DISTANCE = 16;

void prefetch_group(const DateTime* records, size_t i, size_t count) {
  // A group is requested only if all of it lies inside the array, so no address past the end is
  // formed. With four lanes, i = 0 needs a count of at least 20.
  if (i + PREFETCH_DISTANCE + platform::LANES > count) return;
  for (int j = 0; j < platform::LANES; ++j) {
    platform::prefetch_for_read(&records[i + PREFETCH_DISTANCE + j]);
  }
}

// records[i].gtod_to_itrf() and records[i].teme_to_gtod() into out[i] for
// i < count, bit for bit, four instants per call of the lane forms.
void gtod_to_itrf_of(const DateTime* records, size_t count, Eigen::Matrix3d* out) {
  size_t i = 0;
  for (; i + platform::LANES <= count; i += platform::LANES) {
    prefetch_group(records, i, count);
    // The lane form takes one array per angle, so the fields are gathered from the records first.
    double px[platform::LANES], py[platform::LANES];
    for (int j = 0; j < platform::LANES; ++j) {
      px[j] = records[i + j].px;
      py[j] = records[i + j].py;
    }
    polar_motion_matrix_lanes(px, py, out + i);
  }
  // The records left over when count is not a multiple of LANES go through the method itself.
  for (; i < count; ++i) out[i] = records[i].gtod_to_itrf();
}

void teme_to_gtod_of(const DateTime* records, size_t count, Eigen::Matrix3d* out) {
  size_t i = 0;
  for (; i + platform::LANES <= count; i += platform::LANES) {
    prefetch_group(records, i, count);
    double gmst[platform::LANES];
    for (int j = 0; j < platform::LANES; ++j) gmst[j] = records[i + j].gmst;
    earth_rotation_matrix_lanes(gmst, out + i);
  }
  for (; i < count; ++i) out[i] = records[i].teme_to_gtod();
}

}  // namespace

void matrices_of(Eigen::Matrix3d (DateTime::*method)() const, const DateTime* records, size_t count,
                 Eigen::Matrix3d* out) {
  // Plain ifs: comparing member pointers is not a constant expression under
  // every compiler mode.
  if (method == &DateTime::itrf_to_j2000) {
    itrf_to_j2000_of(records, count, out);
  } else if (method == &DateTime::gtod_to_itrf) {
    gtod_to_itrf_of(records, count, out);
  } else if (method == &DateTime::teme_to_gtod) {
    teme_to_gtod_of(records, count, out);
  } else {
    // Takes the methods without a batch form, such as mod_to_tod. A batch form added for one of
    // them needs its own branch above.
    for (size_t i = 0; i < count; ++i) out[i] = (records[i].*method)();
  }
}

std::vector<Eigen::Matrix3d> DateTimeArray::get_matrix_attribute(
    Eigen::Matrix3d (DateTime::*method)() const) const {
  // Sized, not merely reserved: matrices_of assigns through the raw pointer to elements that must
  // already exist.
  std::vector<Eigen::Matrix3d> matrices(datetimes.size());
  matrices_of(method, datetimes.data(), datetimes.size(), matrices.data());
  return matrices;
}

// One name serves as both the accessor and the DateTime member it reads, so a name that DateTime
// lacks does not compile.
#define TEMPYX_DOUBLE_ACCESSOR(name) \
  std::vector<double> DateTimeArray::name() const { return get_double_attribute(&DateTime::name); }
#define TEMPYX_MATRIX_ACCESSOR(name)                         \
  std::vector<Eigen::Matrix3d> DateTimeArray::name() const { \
    return get_matrix_attribute(&DateTime::name);            \
  }

TEMPYX_DOUBLE_ACCESSOR(jd_utc)
TEMPYX_DOUBLE_ACCESSOR(jd_ut1)
TEMPYX_DOUBLE_ACCESSOR(jd_tai)
TEMPYX_DOUBLE_ACCESSOR(jd_tt)
TEMPYX_DOUBLE_ACCESSOR(mjd_utc)
TEMPYX_DOUBLE_ACCESSOR(mjd_ut1)
TEMPYX_DOUBLE_ACCESSOR(mjd_tai)
TEMPYX_DOUBLE_ACCESSOR(mjd_tt)
TEMPYX_DOUBLE_ACCESSOR(gast)
TEMPYX_DOUBLE_ACCESSOR(gmst)
TEMPYX_DOUBLE_ACCESSOR(py)
TEMPYX_DOUBLE_ACCESSOR(px)
TEMPYX_DOUBLE_ACCESSOR(tai_minus_utc)
TEMPYX_DOUBLE_ACCESSOR(ut1_minus_utc)

TEMPYX_MATRIX_ACCESSOR(itrf_to_j2000)
TEMPYX_MATRIX_ACCESSOR(gtod_to_itrf)
TEMPYX_MATRIX_ACCESSOR(teme_to_gtod)
TEMPYX_MATRIX_ACCESSOR(tod_to_teme)
TEMPYX_MATRIX_ACCESSOR(mod_to_tod)
TEMPYX_MATRIX_ACCESSOR(j2000_to_mod)

#undef TEMPYX_DOUBLE_ACCESSOR
#undef TEMPYX_MATRIX_ACCESSOR

}  // namespace tempyx
