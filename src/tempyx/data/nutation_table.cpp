#include "tempyx/data/nutation_table.hpp"

namespace tempyx {

// Constant-initialised, never by code that runs at load: the constructor is
// constexpr and its arguments are constant expressions (the static_assert
// shows it).  Defined const rather than constexpr, since the header declares
// them extern const and MSVC refuses the two as different storage classes
// (C2370).
static_assert(TableColumn{vPL, NUTATION_ROWS}.data() == vPL, "a constant initialiser");
const TableColumn PL{vPL, NUTATION_ROWS};
const TableColumn PLPRIME{vPLPRIME, NUTATION_ROWS};
const TableColumn PF{vPF, NUTATION_ROWS};
const TableColumn PD{vPD, NUTATION_ROWS};
const TableColumn POMEGA{vPOMEGA, NUTATION_ROWS};
const TableColumn P6{vP6, NUTATION_ROWS};
const TableColumn P7{vP7, NUTATION_ROWS};
const TableColumn P8{vP8, NUTATION_ROWS};
const TableColumn P9{vP9, NUTATION_ROWS};

}  // namespace tempyx
