#pragma once

// tempyx: UTC instants on the UTC, UT1, TAI and TT scales, IAU 1980 nutation,
// sidereal time and the rotations between J2000, MOD, TOD, TEME, GTOD and ITRF.
// Umbrella header for native callers.

#include "tempyx/data/constants.hpp"
#include "tempyx/data/eop.hpp"
#include "tempyx/data/leap_seconds.hpp"
#include "tempyx/data/nutation_table.hpp"
#include "tempyx/frames/earth_rotation.hpp"
#include "tempyx/frames/frame_matrices.hpp"
#include "tempyx/frames/nutation.hpp"
#include "tempyx/frames/rotations.hpp"
#include "tempyx/frames/state_vectors.hpp"
#include "tempyx/time/array_writers.hpp"
#include "tempyx/time/builders.hpp"
#include "tempyx/time/calendar.hpp"
#include "tempyx/time/clock.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"
#include "tempyx/time/julian_date.hpp"
#include "tempyx/time/sequences.hpp"
#include "tempyx/time/table_spans.hpp"
#include "tempyx/time/text.hpp"
#include "tempyx/time/timedelta.hpp"
#include "tempyx/util/numeric.hpp"
#include "tempyx/util/stopwatch.hpp"
