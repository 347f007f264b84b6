#include "tempyx/bindings/registration.hpp"

namespace tempyx::bindings {

void register_text(py::module_& m) { static_cast<void>(m); }

}  // namespace tempyx::bindings
