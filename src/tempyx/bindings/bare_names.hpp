#pragma once

// Values of tempyx's classes that cross into or out of Python under the bare
// class name that scripts know ("DateTime", not "tempyx::DateTime").
//
// pybind11 renders a class in a signature by its Python name once the class is
// registered, and by its C++ name before.  The entries registered before
// DateTime, TimeDelta and DateTimeArray (the module functions, DateTime's
// arithmetic) take and return those classes as Bare<T>, whose type caster is
// T's own with the bare name as its rendered name, so that their signatures,
// docstrings and TypeError texts say "DateTime" from the start.

#include <utility>

#include "tempyx/bindings/python.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"
#include "tempyx/time/timedelta.hpp"

namespace tempyx::bindings {

// A T passed by value under T's bare class name.
template <typename T>
struct Bare {
  T value;
};

template <typename T>
struct BareName;
template <>
struct BareName<DateTime> {
  static constexpr auto name = pybind11::detail::const_name("DateTime");
};
template <>
struct BareName<TimeDelta> {
  static constexpr auto name = pybind11::detail::const_name("TimeDelta");
};
template <>
struct BareName<DateTimeArray> {
  static constexpr auto name = pybind11::detail::const_name("DateTimeArray");
};

}  // namespace tempyx::bindings

namespace pybind11::detail {

// T's registered-class caster, rendered under T's bare name.
template <typename T>
class type_caster<tempyx::bindings::Bare<T>> {
 public:
  static constexpr auto name = tempyx::bindings::BareName<T>::name;

  bool load(handle source, bool convert) { return inner_.load(source, convert); }

  template <typename>
  using cast_op_type = tempyx::bindings::Bare<T>;
  // A copy of the instance that load() found; throws reference_cast_error
  // when there is none.
  explicit operator tempyx::bindings::Bare<T>() { return {cast_op<const T&>(inner_)}; }

  static handle cast(tempyx::bindings::Bare<T> source, return_value_policy, handle parent) {
    return make_caster<T>::cast(std::move(source.value), return_value_policy::move, parent);
  }

 private:
  make_caster<T> inner_;
};

}  // namespace pybind11::detail
