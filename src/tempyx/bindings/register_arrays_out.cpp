#include "tempyx/bindings/registration.hpp"

namespace tempyx::bindings {

void register_arrays_out(py::module_& m) { static_cast<void>(m); }

}  // namespace tempyx::bindings
