#pragma once

// The entries registered after the module's original surface (the eleven
// functions and the three classes with their constructors, properties and
// methods, which python_bindings.cpp registers first, in their fixed
// order).  Each area has a source of its own; the module's entry calls them
// in the order below, after the classes exist.

#include "tempyx/bindings/python.hpp"

namespace tempyx::bindings {

namespace py = pybind11;

// DateTimeArray built from NumPy arrays (register_arrays_in.cpp).
void register_arrays_in(py::module_& m);
// ISO 8601 text and Python datetime for instants (register_text.cpp).
void register_text(py::module_& m);
// NumPy results of instant arrays, state vectors, the tables' spans
// (register_arrays_out.cpp).
void register_arrays_out(py::module_& m);

}  // namespace tempyx::bindings
