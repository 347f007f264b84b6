#pragma once

// The conversion of Python numbers to the module's int32_t and double
// arguments and fields: pybind11's own arithmetic conversion (the same values
// accepted, the same refused, the same rendered names "int" and "float"),
// except that an exception raised by the Python code the conversion runs
// (the argument's __index__, __int__ or __float__, and any signal handler
// that runs inside it, Ctrl-C's above all) propagates out of the call
// instead of being dropped for a refusal.  Only a TypeError (not a number of
// that kind) or an OverflowError (out of range) refuses the argument, as
// pybind11 does.  Included by python.hpp, so that every source of the
// bindings sees these casters before any use.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <type_traits>

namespace pybind11::detail {

// With a Python exception set: clears it and returns true when it is one by
// which a conversion refuses its argument (TypeError, OverflowError);
// otherwise leaves it set and throws error_already_set.
inline bool clear_refusal() {
  if (PyErr_ExceptionMatches(PyExc_TypeError) == 0 &&
      PyErr_ExceptionMatches(PyExc_OverflowError) == 0) {
    throw error_already_set();
  }
  PyErr_Clear();
  return true;
}

// T is int32_t or double.  load() follows pybind11 2.13's arithmetic
// caster step by step.
template <typename T>
struct number_caster {
  static constexpr bool FLOATING = std::is_floating_point<T>::value;
  using PyType = std::conditional_t<FLOATING, double, long>;

  bool load(handle src, bool convert) {
    if (!src) return false;
    PyType number;
    if (FLOATING) {
      if (!convert && !PyFloat_Check(src.ptr())) return false;
      number = static_cast<PyType>(PyFloat_AsDouble(src.ptr()));
    } else {
      if (PyFloat_Check(src.ptr()) ||
          (!convert && !PyLong_Check(src.ptr()) && !PyIndex_Check(src.ptr()))) {
        return false;
      }
      number = static_cast<PyType>(PyLong_AsLong(src.ptr()));
    }
    const bool failed = number == static_cast<PyType>(-1) && PyErr_Occurred() != nullptr;
    if (failed) clear_refusal();
    if (failed || (!FLOATING && number != static_cast<PyType>(static_cast<T>(number)))) {
      if (failed && convert && PyNumber_Check(src.ptr()) != 0) {
        const auto converted = reinterpret_steal<object>(FLOATING ? PyNumber_Float(src.ptr())
                                                                  : PyNumber_Long(src.ptr()));
        if (!converted) clear_refusal();
        return load(converted, false);
      }
      return false;
    }
    value = static_cast<T>(number);
    return true;
  }

  static handle cast(T src, return_value_policy /* policy */, handle /* parent */) {
    if constexpr (FLOATING) {
      return PyFloat_FromDouble(src);
    } else {
      return PyLong_FromLong(src);
    }
  }

  PYBIND11_TYPE_CASTER(T, const_name<std::is_integral<T>::value>("int", "float"));
};

template <>
struct type_caster<int32_t> : number_caster<int32_t> {};
template <>
struct type_caster<double> : number_caster<double> {};

}  // namespace pybind11::detail
