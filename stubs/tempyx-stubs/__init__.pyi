"""tempyx: UTC instants on the UTC, UT1, TAI and TT scales, IAU 1982 sidereal
time, IAU 1980 nutation, IAU 1976 precession and the rotations between the
J2000, MOD, TOD, TEME, GTOD and ITRF frames.

Units and conventions used throughout:

* Julian dates (``jd_*``) and modified Julian dates (``mjd_*``) are in days;
  MJD = JD - 2400000.5.
* Time-scale offsets are in seconds.
* Angles are in radians, except polar motion ``px`` and ``py``, which are in
  arcseconds.
* Every frame matrix is a rotation M with ``r_target = M @ r_source``
  (column vectors), named ``source_to_target``; its inverse is ``M.T``.
* Integer arguments are signed 32-bit; a value outside -2**31 .. 2**31-1, a
  float or any other type is refused with TypeError.
* Derived values are computed once, when an instant is made.  Assigning an
  attribute afterwards stores that value only and recomputes nothing.
"""

import datetime
from collections.abc import Iterator, Sequence
from typing import overload

import numpy as np
from numpy.typing import ArrayLike, NDArray

# The classes' runtime metaclass is pybind11's ``pybind11_builtins.pybind11_type``,
# a subclass of ``type`` with no public members of its own; it is named here so
# that the stubs describe the classes as they are.
class _Pybind11Type(type): ...

def linspace(dt1: DateTime, dt2: DateTime, n: int, /) -> DateTimeArray:
    """
    Generate n evenly spaced DateTime objects between two specified DateTime points

    :param dt1: The first DateTime
    :param dt2: The second DateTime
    :param n: The number of DateTime objects to generate
    :return: A vector of DateTime objects

    Works on the UTC Julian-date axis: only ``jd_utc`` of the bounds is read,
    both bounds are included, and each instant is rebuilt from its Julian date
    with :func:`jd_to_datetime` (so seconds may read a few microseconds off).
    ``n == 0`` gives an empty array; ``n == 1`` gives the instant at
    ``dt1.jd_utc``; a negative ``n`` raises ValueError.
    """

def arange(dt1: DateTime, dt2: DateTime, step: TimeDelta, /) -> DateTimeArray:
    """
    Generate DateTime objects between two specified DateTime points with a specified step size.

    :param dt1: The first DateTime
    :param dt2: The second DateTime
    :param step: The step size
    :return: A vector of DateTime objects

    The step is ``step.total_seconds() / 86400`` days (a year counts 365.25
    days and a month 31 days).  The count is the number of whole steps from
    ``dt1`` to ``dt2``, truncated toward zero and counted exactly, from the
    bounds' calendar fields and the step's components in whole nanoseconds
    (from the bounds' Julian dates where ``jd_utc`` was overwritten), so
    ``dt2`` itself and a last partial step are never produced.  Instant i is
    ``jd_to_datetime(dt1.jd_utc + i * step)``.  A zero step, a step pointing
    away from ``dt2`` or a count outside the signed 32-bit range raises
    ValueError.
    """

def jd_to_datetime(jd: float, /) -> DateTime:
    """Convert a Julian Date to a DateTime object.

    ``jd`` is a Julian date on the UTC scale, in days.  Dates from 1582-10-15
    on are Gregorian, earlier ones Julian-calendar.  Seconds and nanoseconds
    are truncated, not rounded: a double resolves about 40 microseconds near
    the present.  A non-finite ``jd`` or one whose day number does not fit a
    signed 32-bit integer raises ValueError.
    """

def now() -> DateTime:
    """Get the current DateTime.

    The system wall clock read in UTC, at microsecond resolution (the
    nanosecond field is always a multiple of 1000).
    """

def years(count: int, /) -> TimeDelta:
    """A TimeDelta of ``count`` years (nominally 365.25 days each)."""

def months(count: int, /) -> TimeDelta:
    """A TimeDelta of ``count`` months (nominally 31 days each)."""

def days(count: int, /) -> TimeDelta:
    """A TimeDelta of ``count`` days."""

def hours(count: int, /) -> TimeDelta:
    """A TimeDelta of ``count`` hours (not reduced: ``hours(36)`` holds 36 hours)."""

def minutes(count: int, /) -> TimeDelta:
    """A TimeDelta of ``count`` minutes."""

def seconds(count: int, /) -> TimeDelta:
    """A TimeDelta of ``count`` seconds."""

def nanoseconds(count: int, /) -> TimeDelta:
    """A TimeDelta of ``count`` nanoseconds."""

class DateTime(metaclass=_Pybind11Type):
    """A UTC calendar instant (proleptic Gregorian calendar).

    Construction carries overflowing clock fields upward (nanosecond into
    second, second into minute, minute into hour, hour into day) and then
    computes every derived attribute once.  Nothing else is normalised: a day
    past the month's end, a month outside 1..12 and negative fields are kept
    as given, and the Julian date is that of the instant the fields denote.

    Outside the built-in tables: before 1972-01-01 TAI-UTC is 10 s; outside
    MJD 48743..60278 (1992-05-01..2023-11-30) UT1-UTC, px and py are those of
    the nearest end row of the Earth-orientation table.

    Instants compare by identity only; there is no ordering, hashing by value,
    pickling or iteration.
    """

    def __init__(
        self,
        year: int,
        month: int,
        day: int,
        hour: int = 0,
        minute: int = 0,
        second: int = 0,
        nanosecond: int = 0,
    ) -> None:
        """Build the instant from UTC calendar fields and compute every derived
        attribute.  A carry that pushes a field past the signed 32-bit range
        raises OverflowError naming the field."""

    year: int
    """Calendar year, UTC (proleptic Gregorian)."""
    month: int
    """Month, kept as given (1..12 in ordinary use; never normalised)."""
    day: int
    """Day of the month (may exceed the month's length after arithmetic)."""
    hour: int
    """Hour, 0..23 after the carry unless given negative."""
    minute: int
    """Minute, 0..59 after the carry unless given negative."""
    second: int
    """Second, 0..59 after the carry unless given negative; second 60 carries
    into the next minute (a leap second has no distinct representation)."""
    nanosecond: int
    """Nanoseconds within the second, 0..999999999 after the carry unless
    given negative."""
    px: float
    """Polar motion x, arcseconds (interpolated from the daily table)."""
    py: float
    """Polar motion y, arcseconds (interpolated from the daily table)."""
    gmst: float
    """Greenwich mean sidereal time (IAU 1982), radians.  Not wrapped: lies in
    (-2*pi, 2*pi) and is negative before about 1999-12-31 17:21 UT1."""
    gast: float
    """Greenwich apparent sidereal time, radians: ``gmst`` plus the equation of
    the equinoxes (dpsi*cos(mean obliquity) + 0.00264" sin(Omega) +
    0.000063" sin(2 Omega)).  Not wrapped."""

    def __repr__(self) -> str:  # noqa: PYI029 -- registered by the module, with its own text form
        """``<DateTime: Y-M-D h:m:s.ns>`` with unpadded fields."""

    def __str__(self) -> str:  # noqa: PYI029
        """``Y-M-D h:m:s.ns``: the calendar fields as stored, unpadded; the part
        after the dot is the nanosecond count itself."""

    @overload
    def __sub__(self, other: DateTime, /) -> TimeDelta:
        """Calendar difference: the seven field differences (self minus other),
        without carry or borrow.  Not an elapsed time."""

    @overload
    def __sub__(self, delta: TimeDelta, /) -> DateTime:
        """Field-by-field difference, then a fresh instant from the result."""

    def __add__(self, delta: TimeDelta, /) -> DateTime:
        """Field-by-field sum of the calendar fields and the duration's
        components, then a fresh instant from the sums.  ``DateTime(2024, 1,
        31) + months(1)`` holds February 31 and names 2024-03-02.  A field
        sum outside the signed 32-bit range raises OverflowError naming the
        field."""

    jd_utc: float
    """Julian date, UTC, days."""
    jd_ut1: float
    """Julian date, UT1, days: ``jd_utc + (UT1-UTC)/86400``."""
    jd_tai: float
    """Julian date, TAI, days: ``jd_utc + (TAI-UTC)/86400``."""
    jd_tt: float
    """Julian date, TT, days: ``jd_tai + 32.184/86400``."""
    mjd_utc: float
    """Modified Julian date, UTC, days (``jd_utc - 2400000.5``)."""
    mjd_ut1: float
    """Modified Julian date, UT1, days."""
    mjd_tai: float
    """Modified Julian date, TAI, days."""
    mjd_tt: float
    """Modified Julian date, TT, days."""

    def gtod_to_itrf(self) -> NDArray[np.float64]:
        """Polar motion, GTOD to ITRF: ``R2(-xp) @ R1(-yp)`` from ``px``, ``py``.
        A new (3, 3) float64 array, ``r_itrf = M @ r_gtod``."""

    def teme_to_gtod(self) -> NDArray[np.float64]:
        """Earth rotation, TEME to GTOD: ``R3(gmst)``.
        A new (3, 3) float64 array, ``r_gtod = M @ r_teme``."""

    def tod_to_teme(self) -> NDArray[np.float64]:
        """Equation of the equinoxes, TOD to TEME: ``R3(dpsi*cos(mean
        obliquity))`` (without GAST's two small sin(Omega) terms).
        A new (3, 3) float64 array, ``r_teme = M @ r_tod``."""

    def mod_to_tod(self) -> NDArray[np.float64]:
        """IAU 1980 nutation, MOD to TOD: ``R1(-eps-deps) @ R3(-dpsi) @ R1(eps)``.
        A new (3, 3) float64 array, ``r_tod = M @ r_mod``."""

    def j2000_to_mod(self) -> NDArray[np.float64]:
        """IAU 1976 precession, J2000 to MOD: ``R3(-z) @ R2(theta) @ R3(-zeta)``.
        A new (3, 3) float64 array, ``r_mod = M @ r_j2000``."""

    def itrf_to_j2000(self) -> NDArray[np.float64]:
        """The whole chain, ITRF to J2000: the transpose of
        ``gtod_to_itrf @ teme_to_gtod @ tod_to_teme @ mod_to_tod @ j2000_to_mod``.
        A new (3, 3) float64 array, ``r_j2000 = M @ r_itrf``."""

    # ISO 8601 text and Python datetime
    @staticmethod
    def from_datetime(dt: datetime.datetime, /) -> DateTime:
        """The instant that an aware datetime names, as a UTC label.

        Converted to UTC by ``dt.utcoffset()`` (seconds and microseconds of an
        offset included), from the fields, so that years 1 and 9999 convert
        whatever the offset; a ``pandas.Timestamp`` keeps its nanoseconds.  A
        naive datetime (``utcoffset()`` None) raises ValueError: mark a UTC
        time with ``dt.replace(tzinfo=datetime.timezone.utc)``.  Anything but
        a datetime raises TypeError."""

    def to_datetime(self) -> datetime.datetime:
        """An aware datetime in UTC of the instant the fields denote (day 32 of
        January is 1 February), nanoseconds truncated to microseconds.  A year
        outside 1..9999 raises ValueError."""

    @staticmethod
    def fromisoformat(text: str, /) -> DateTime:
        """The instant of an ISO 8601 text: ``YYYY-MM-DD``, then optionally ``T``
        or a space with ``hh:mm``, ``:ss``, a fraction of 1 to 9 digits, and
        ``Z`` or ``+hh:mm``/``-hh:mm`` (years outside 0000-9999 as ``-0044``,
        ``+10000``).  An offset gives the UTC label; none means UTC.  Second 60
        carries into the next minute.  Anything else raises ValueError
        quoting the text."""

    def isoformat(self) -> str:
        """``2020-05-17T06:30:00.000000000Z``: the instant the fields denote,
        in UTC, zero-padded, nine fraction digits; years outside 0000-9999 as
        ``-0044-...``, ``+10000-...``.  ``fromisoformat`` reads it back."""

    # State vectors between TEME and ITRF
    def teme_to_itrf(
        self, r: ArrayLike, v: ArrayLike
    ) -> tuple[NDArray[np.float64], NDArray[np.float64]]:
        """A position and velocity from TEME (SGP4's frame) to ITRF.

        ``r`` and ``v`` are vectors of three numbers (any length unit, and
        that unit per second).  Returns ``(r_itrf, v_itrf)``, two new float64
        arrays of shape (3,): ``r_gtod = R @ r``, ``v_gtod = R @ v - w x
        r_gtod``, then polar motion ``W`` on both, with ``R =
        teme_to_gtod()``, ``W = gtod_to_itrf()`` and ``w = (0, 0,
        7.292115855306587e-5)`` rad/s, the rate of the same GMST (Vallado et
        al., AIAA 2006-6753).  Equal bit for bit to the row of a
        DateTimeArray's ``teme_to_itrf`` for this instant."""

    def itrf_to_teme(
        self, r: ArrayLike, v: ArrayLike
    ) -> tuple[NDArray[np.float64], NDArray[np.float64]]:
        """The inverse of :meth:`teme_to_itrf`: ``(r_teme, v_teme)``, two new
        float64 arrays of shape (3,)."""

class TimeDelta(metaclass=_Pybind11Type):
    """A calendar duration of seven independent signed 32-bit components.

    Components are never reduced (90 seconds stay 90 seconds).  Adding one to
    a DateTime works field by field on the calendar fields.
    """

    def __init__(
        self,
        years: int = 0,
        months: int = 0,
        days: int = 0,
        hours: int = 0,
        minutes: int = 0,
        seconds: int = 0,
        nanoseconds: int = 0,
    ) -> None: ...

    years: int
    months: int
    days: int
    hours: int
    minutes: int
    seconds: int
    nanoseconds: int

    def total_seconds(self) -> float:
        """Nominal length in seconds: a year counts 365.25 days, a month 31
        days (2678400 s), a day 86400 s; nanoseconds are divided by 1e9."""

    def __repr__(self) -> str:  # noqa: PYI029
        """``<TimeDelta: 1Y 2M 3D 4h 5m 6s 7ns>``."""

    def __str__(self) -> str:  # noqa: PYI029
        """``1Y 2M 3D 4h 5m 6s 7ns``."""

class DateTimeArray(metaclass=_Pybind11Type):
    """An immutable sequence of DateTime instants, with every quantity and frame
    matrix available for all instants at once as a list."""

    def __init__(self, datetimes: Sequence[DateTime] | DateTimeArray, /) -> None:
        """Copy the instants of a list, tuple or DateTimeArray, in order."""

    def __getitem__(self, index: int, /) -> DateTime:
        """A copy of element ``index``; negative indices count from the end,
        out of range raises IndexError."""

    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[DateTime]:
        """Not defined at run time: ``for t in arr`` and ``list(arr)`` go through
        ``__getitem__`` with 0, 1, 2, ... until IndexError.  Declared so that
        type checkers without that legacy protocol (mypy) accept iteration."""
    def jd_utc(self) -> list[float]:
        """Julian dates, UTC, days."""

    def jd_ut1(self) -> list[float]:
        """Julian dates, UT1, days."""

    def jd_tai(self) -> list[float]:
        """Julian dates, TAI, days."""

    def jd_tt(self) -> list[float]:
        """Julian dates, TT, days."""

    def mjd_utc(self) -> list[float]:
        """Modified Julian dates, UTC, days."""

    def mjd_ut1(self) -> list[float]:
        """Modified Julian dates, UT1, days."""

    def mjd_tai(self) -> list[float]:
        """Modified Julian dates, TAI, days."""

    def mjd_tt(self) -> list[float]:
        """Modified Julian dates, TT, days."""

    def gast(self) -> list[float]:
        """Greenwich apparent sidereal time, radians (not wrapped)."""

    def gmst(self) -> list[float]:
        """Greenwich mean sidereal time (IAU 1982), radians (not wrapped)."""

    def py(self) -> list[float]:
        """Polar motion y, arcseconds."""

    def px(self) -> list[float]:
        """Polar motion x, arcseconds."""

    def tai_minus_utc(self) -> list[float]:
        """TAI - UTC (leap-second offset), seconds."""

    def ut1_minus_utc(self) -> list[float]:
        """UT1 - UTC, seconds."""

    def itrf_to_j2000(self) -> list[NDArray[np.float64]]:
        """ITRF to J2000 matrices, one new (3, 3) float64 array per instant."""

    def gtod_to_itrf(self) -> list[NDArray[np.float64]]:
        """Polar-motion matrices, GTOD to ITRF, one per instant."""

    def teme_to_gtod(self) -> list[NDArray[np.float64]]:
        """Earth-rotation matrices, TEME to GTOD, one per instant."""

    def tod_to_teme(self) -> list[NDArray[np.float64]]:
        """Equation-of-the-equinoxes matrices, TOD to TEME, one per instant."""

    def mod_to_tod(self) -> list[NDArray[np.float64]]:
        """Nutation matrices, MOD to TOD, one per instant."""

    def j2000_to_mod(self) -> list[NDArray[np.float64]]:
        """Precession matrices, J2000 to MOD, one per instant."""

    # Arrays from NumPy
    @staticmethod
    def from_datetime64(values: ArrayLike) -> DateTimeArray:
        """Instants from NumPy datetime64 values, exactly.

        ``values`` is anything that ``numpy.asarray`` makes a one-dimensional
        datetime64 array of (a pandas Series or DatetimeIndex without a time
        zone among them), in any unit from years to nanoseconds, any byte order
        and any strides.  datetime64 counts no leap seconds and carries no time
        zone, so each value is read as the UTC label it names, to the
        nanosecond, in integers.  An exact grid of instants:
        ``DateTimeArray.from_datetime64(numpy.arange(start, stop, step))``.

        ValueError names the first NaT, and the first value whose year lies
        outside the signed 32-bit range.  TypeError refuses another dtype (for
        a time-zone-aware pandas series it says how to convert it to UTC), a
        datetime64 without a unit, and units finer than nanoseconds.  Always
        returns a DateTimeArray, also when called through a subclass.
        """

    @staticmethod
    def from_jd(jd1: ArrayLike, jd2: ArrayLike = 0.0) -> DateTimeArray:
        """Instants from UTC Julian dates in two parts, ``jd1 + jd2``, days.

        ``jd1`` and ``jd2`` are scalars or one-dimensional arrays of bools,
        integers or floats, broadcast together.  Each instant is the exact sum
        rounded to the nearest nanosecond (exactly half a nanosecond to the
        even count), with fields in the proleptic Gregorian calendar that
        DateTime reads: unlike :func:`jd_to_datetime`, a date before 1582-10-15
        comes back as the same fields.  Two parts (a day and its fraction)
        resolve every nanosecond.

        ValueError names the first element that is not finite or lies outside
        the signed 32-bit years, and shapes that do not broadcast.
        """

    @staticmethod
    def from_fields(
        year: ArrayLike,
        month: ArrayLike,
        day: ArrayLike,
        hour: ArrayLike = 0,
        minute: ArrayLike = 0,
        second: ArrayLike = 0,
        nanosecond: ArrayLike = 0,
    ) -> DateTimeArray:
        """Instants from UTC calendar fields: element i is
        ``DateTime(year[i], month[i], ..., nanosecond[i])``, carries included.

        Each field is an integer scalar or a one-dimensional array of bools or
        integers of any size; they broadcast together.  A float, or a value
        outside the signed 32-bit range, raises TypeError (naming its
        position); a carry out of that range raises OverflowError naming the
        element.
        """

    # ISO 8601 text
    @staticmethod
    def from_isoformat(texts: Sequence[str] | NDArray[np.str_], /) -> DateTimeArray:
        """The instants of ISO 8601 texts (a list, a tuple, a 1-D NumPy array
        of str, a pandas Series or Index of str), each read as
        ``DateTime.fromisoformat`` reads it, leap
        seconds included; read natively without the interpreter lock.  A text
        that is not read raises ValueError quoting it and naming its position;
        an item that is not a str raises TypeError."""

    # NumPy results and state vectors
    def to_datetime64(self) -> NDArray[np.datetime64]:
        """The instants as NumPy ``datetime64[ns]``, shape (N,).

        Each value is the instant that the element's UTC calendar fields
        name, counted as datetime64 counts (no leap seconds, no time zone):
        fields that overflow or are negative name the instant they denote,
        exactly to the nanosecond.  An element outside the range of
        datetime64[ns] (1677-09-21 00:12:43.145224193 to 2262-04-11
        23:47:16.854775807) raises ValueError naming its position."""

    def teme_to_itrf(
        self, r: ArrayLike, v: ArrayLike
    ) -> tuple[NDArray[np.float64], NDArray[np.float64]]:
        """Positions and velocities from TEME (SGP4's frame) to ITRF, one row
        per instant: ``r`` and ``v`` of shape (N, 3) (any length unit, and
        that unit per second) give ``(r_itrf, v_itrf)``, two new float64
        arrays of shape (N, 3).  Row i equals element i's own
        :meth:`DateTime.teme_to_itrf` bit for bit.  NaN and infinities
        propagate."""

    def itrf_to_teme(
        self, r: ArrayLike, v: ArrayLike
    ) -> tuple[NDArray[np.float64], NDArray[np.float64]]:
        """The inverse of :meth:`teme_to_itrf`, one row per instant."""

    # Last in the class body: from here on ``np`` names this property, not NumPy.
    @property
    def np(self) -> DateTimeArrayNumPy:
        """The batch results as NumPy arrays: ``arr.np.gast()`` is
        ``arr.gast()`` as a float64 array of shape (N,), ``arr.np.itrf_to_j2000()``
        the N matrices as one float64 array of shape (N, 3, 3); the values are
        the lists' bit for bit."""

# NumPy results, state vectors and the tables' spans
class DateTimeArrayNumPy(metaclass=_Pybind11Type):
    """The batch results of a DateTimeArray as NumPy arrays: ``arr.np``.

    Each method has the name of the DateTimeArray method whose list it
    replaces and gives the same values bit for bit, written straight into one
    new array: the fourteen quantities as float64 arrays of shape (N,), the
    six frame matrices as one C-contiguous float64 array of shape (N, 3, 3)
    whose ``[i]`` is the matrix of element i.  Made only by ``arr.np``; it
    keeps the array alive."""

    def __init__(self, *args: object, **kwargs: object) -> None:
        """Refuses with TypeError ("No constructor defined!"): made only by
        ``arr.np``."""

    def jd_utc(self) -> NDArray[np.float64]: ...
    def jd_ut1(self) -> NDArray[np.float64]: ...
    def jd_tai(self) -> NDArray[np.float64]: ...
    def jd_tt(self) -> NDArray[np.float64]: ...
    def mjd_utc(self) -> NDArray[np.float64]: ...
    def mjd_ut1(self) -> NDArray[np.float64]: ...
    def mjd_tai(self) -> NDArray[np.float64]: ...
    def mjd_tt(self) -> NDArray[np.float64]: ...
    def gast(self) -> NDArray[np.float64]: ...
    def gmst(self) -> NDArray[np.float64]: ...
    def py(self) -> NDArray[np.float64]: ...
    def px(self) -> NDArray[np.float64]: ...
    def tai_minus_utc(self) -> NDArray[np.float64]: ...
    def ut1_minus_utc(self) -> NDArray[np.float64]: ...
    def itrf_to_j2000(self) -> NDArray[np.float64]: ...
    def gtod_to_itrf(self) -> NDArray[np.float64]: ...
    def teme_to_gtod(self) -> NDArray[np.float64]: ...
    def tod_to_teme(self) -> NDArray[np.float64]: ...
    def mod_to_tod(self) -> NDArray[np.float64]: ...
    def j2000_to_mod(self) -> NDArray[np.float64]: ...

def tables() -> dict[str, datetime.date | int | float]:
    """What the compiled-in Earth-orientation and leap-second tables cover.

    ``earth_orientation_first``, ``earth_orientation_last`` and
    ``earth_orientation_last_observed`` (``datetime.date``: the first and last
    daily rows and the last row of observed rather than predicted values),
    the same three as whole modified Julian dates (``..._mjd``, int),
    ``last_leap_second`` (``datetime.date`` from whose 0h UTC the last TAI -
    UTC holds), ``tai_minus_utc`` (that offset, float seconds) and
    ``leap_seconds_expiry`` (``datetime.date`` on which the leap-second file
    expires).  A build from IERS files reports those files' tables."""
