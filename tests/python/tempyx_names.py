"""Names of the module's surface and the 32-bit field limits, shared by the tests.

Each table keeps the order stated in its comment; a test that needs another order
derives it from these.
"""

# Limits of the 32-bit integer fields of DateTime and TimeDelta.
INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1

# DateTime's integer fields, in constructor-argument order (also their registration order).
CALENDAR_FIELDS = ("year", "month", "day", "hour", "minute", "second", "nanosecond")

# TimeDelta's fields, in constructor-argument order (also their registration order); the unit
# functions carry the same names.
DURATION_FIELDS = ("years", "months", "days", "hours", "minutes", "seconds", "nanoseconds")

# Julian and modified Julian dates, in registration order on both DateTime and DateTimeArray.
JULIAN_DATES = ("jd_utc", "jd_ut1", "jd_tai", "jd_tt", "mjd_utc", "mjd_ut1", "mjd_tai", "mjd_tt")

# DateTime's pole-coordinate and sidereal-time fields, in registration order.
EARTH_ORIENTATION_FIELDS = ("px", "py", "gmst", "gast")

# DateTime's float fields, in registration order.
DATETIME_FLOAT_FIELDS = EARTH_ORIENTATION_FIELDS + JULIAN_DATES

# DateTimeArray's float accessors, in registration order (gast before gmst, py before px).
ARRAY_FLOAT_ACCESSORS = JULIAN_DATES + (
    "gast",
    "gmst",
    "py",
    "px",
    "tai_minus_utc",
    "ut1_minus_utc",
)

# The five single-step frame matrices, in DateTime's registration order (ITRF end first).
FRAME_STEPS = ("gtod_to_itrf", "teme_to_gtod", "tod_to_teme", "mod_to_tod", "j2000_to_mod")

# DateTime's matrix methods, in registration order: the steps, then the whole chain.
DATETIME_MATRIX_METHODS = FRAME_STEPS + ("itrf_to_j2000",)

# DateTimeArray's matrix accessors, in registration order: the whole chain, then the steps.
ARRAY_MATRIX_ACCESSORS = ("itrf_to_j2000",) + FRAME_STEPS

# The module's functions, in registration order.
MODULE_FUNCTIONS = ("linspace", "arange", "jd_to_datetime", "now") + DURATION_FIELDS

# The module's classes, in registration order.
CLASSES = ("DateTime", "TimeDelta", "DateTimeArray")

# NumPy results, state vectors and the tables' spans, registered after the original surface.
# The class of ``arr.np``, then the module function, in registration order.
ARRAYS_OUT_MODULE_ENTRIES = ("DateTimeArrayNumPy", "tables")
# Entries added to DateTimeArray and to DateTime, in registration order.
ARRAYS_OUT_ARRAY_ENTRIES = ("np", "to_datetime64", "teme_to_itrf", "itrf_to_teme")
ARRAYS_OUT_DATETIME_ENTRIES = ("teme_to_itrf", "itrf_to_teme")
# DateTimeArray's builders from NumPy arrays, in registration order (after the original surface).
ARRAY_BUILDERS = ("from_datetime64", "from_jd", "from_fields")
