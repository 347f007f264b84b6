#pragma once

// The entries registered after the module's original surface (the eleven
// functions and the three classes with their constructors, properties and
// methods, which python_bindings.cpp registers first, in their fixed
// order).  Each area has a source of its own; the module's entry calls them
// in the order below, after the classes exist.

#include <cstddef>
#include <typeinfo>

#include "tempyx/bindings/python.hpp"

namespace tempyx::bindings {

namespace py = pybind11;

// pybind11 lets a script make an instance without running __init__
// (DateTime.__new__(DateTime)) and, on the first method call, hands the method a
// fresh, never-constructed allocation; for DateTimeArray that is a vector of
// garbage pointers.  This allocator takes that lazy path's place and refuses.
inline void* refuse_uninitialised_instance(size_t) {
  throw py::type_error("tempyx instance used before __init__ ran");
}

// Sets that allocator for the registered class T.
template <typename T>
void refuse_use_before_init() {
  py::detail::get_type_info(typeid(T))->operator_new = &refuse_uninitialised_instance;
}

// DateTimeArray built from NumPy arrays (register_arrays_in.cpp).
void register_arrays_in(py::module_& m);
// ISO 8601 text and Python datetime for instants (register_text.cpp).
void register_text(py::module_& m);
// NumPy results of instant arrays, state vectors, the tables' spans
// (register_arrays_out.cpp).
void register_arrays_out(py::module_& m);

}  // namespace tempyx::bindings
