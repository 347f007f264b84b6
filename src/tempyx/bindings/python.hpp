#pragma once

// pybind11 and the CPython API for every source of the bindings, with the
// weak references that let the module load under any interpreter.
//
// The import-time interpreter version check runs inside PyInit_tempyx, so the
// module must load under any interpreter for that check to be reached.  The
// CPython functions below are absent from some interpreters' libpython:
// those pybind11 uses in a build for 3.13 from 3.12, the one it uses in a
// build for 3.12 from 3.13, and the exception functions of 3.12 from 3.11.
// Weak references let the loader accept their absence (they are never called
// there, since the check refuses those interpreters first).  A reference is
// weak only if it is weak in every object file that makes it, so every
// source of the bindings includes this header.  Windows links each module to
// one interpreter's DLL and has no such references.

#include <pybind11/pybind11.h>

#include "tempyx/bindings/matrix_caster.hpp"
#include "tempyx/bindings/number_casters.hpp"

#if defined(__GNUC__)
#if PY_VERSION_HEX >= 0x030D0000
#pragma weak PyDict_GetItemStringRef
#pragma weak PyObject_ClearManagedDict
#pragma weak PyObject_VisitManagedDict
#pragma weak PyThreadState_GetUnchecked
#else
#pragma weak _PyThreadState_UncheckedGet
#endif
#pragma weak PyErr_GetRaisedException
#pragma weak PyErr_SetRaisedException
#endif
