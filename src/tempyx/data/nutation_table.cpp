#include "tempyx/data/nutation_table.hpp"

namespace tempyx {

// constexpr: initialised at compile time, never by code that runs at load.
constexpr TableColumn PL{vPL, NUTATION_ROWS};
constexpr TableColumn PLPRIME{vPLPRIME, NUTATION_ROWS};
constexpr TableColumn PF{vPF, NUTATION_ROWS};
constexpr TableColumn PD{vPD, NUTATION_ROWS};
constexpr TableColumn POMEGA{vPOMEGA, NUTATION_ROWS};
constexpr TableColumn P6{vP6, NUTATION_ROWS};
constexpr TableColumn P7{vP7, NUTATION_ROWS};
constexpr TableColumn P8{vP8, NUTATION_ROWS};
constexpr TableColumn P9{vP9, NUTATION_ROWS};

}  // namespace tempyx
