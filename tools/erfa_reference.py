"""ERFA (through pyerfa) composed as tempyx's models, written once for the
agreement tests (tests/python/test_erfa_agreement.py), the accuracy report
(tools/accuracy_report.py) and the benchmarks (benchmarks/libraries.py).

Dates are two-part Julian dates (a pair of arrays or numbers, as ERFA takes
them); every function broadcasts over NumPy arrays as pyerfa does, and takes
plain numbers as well.  Angles are radians, pole coordinates radians.

    tempyx                          ERFA
    JD (UTC) from calendar fields   dtf2d("UTC", ...)
    JD (TAI), JD (TT)               utctai, taitt
    TAI - UTC                       dat
    GMST (IAU 1982)                 gmst82 at UT1
    GAST (IAU 1994)                 gmst82 at UT1 + eqeq94 at TT (ERFA's gst94
                                    evaluates the equation of the equinoxes at UT1)
    J2000 -> MOD (IAU 1976)         pmat76 at TT
    MOD -> TOD (IAU 1980)           numat(obl80, nut80) at TT, which is nutm80
    TOD -> TEME                     R3(dpsi cos eps), the equation of the equinoxes
                                    without its 0.00264" sin(Om) + 0.000063" sin(2 Om)
    TEME -> GTOD                    R3(GMST)
    GTOD -> ITRF                    pom00(x, y, s' = 0); tempyx turns R2(-x) R1(-y),
                                    ERFA R1(-y) R2(-x): x y apart, below 1 µas
    ITRF -> J2000                   the transpose of their product

ERFA warns of years past its leap-second table as dubious; its values stay
usable, and these functions keep the warning quiet.
"""

from __future__ import annotations

import contextlib
import warnings

import erfa
import numpy as np

J2000 = 2451545.0  # 2000-01-01 12h, the first part of dates split at J2000
ARCSEC = np.pi / (180 * 3600)  # radians per arcsecond
IDENTITY = np.eye(3)


@contextlib.contextmanager
def quiet():
    """A context in which ERFA's warning of a dubious year is not shown."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", erfa.ErfaWarning)
        yield


def utc_from_fields(year, month, day, hour, minute, second):
    """JD (UTC), two parts, of calendar fields; second may carry a fraction.
    On a day that ends in a leap second ERFA spreads the day over 86401 s."""
    with quiet():
        return erfa.dtf2d("UTC", year, month, day, hour, minute, second)


def tai_and_tt(utc):
    """JD (TAI) and JD (TT), two parts each, of JD (UTC) in two parts."""
    with quiet():
        tai = erfa.utctai(*utc)
    return tai, erfa.taitt(*tai)


def tai_minus_utc(year, month, day, fraction=0.0):
    """TAI - UTC (s) at a fraction of a UTC day, from ERFA's leap-second table."""
    with quiet():
        return erfa.dat(year, month, day, fraction)


def gast(ut1, tt):
    """GAST (rad, not reduced to one turn): IAU 1982 GMST at UT1 plus the
    IAU 1994 equation of the equinoxes at TT, as tempyx evaluates it."""
    return erfa.gmst82(*ut1) + erfa.eqeq94(*tt)


def nutation(tt):
    """IAU 1980 mean obliquity, nutation in longitude and in obliquity (rad)
    at TT: obl80 and nut80."""
    dpsi, deps = erfa.nut80(*tt)
    return erfa.obl80(*tt), dpsi, deps


def equinox_angle(eps, dpsi):
    """The TOD -> TEME turn (rad) about the pole: dpsi cos(eps)."""
    return dpsi * np.cos(eps)


def rz(angle):
    """R3(angle): the frame turned by angle about z, one matrix per angle."""
    return erfa.rz(angle, IDENTITY)


def itrf_to_j2000(tt, ut1, xp, yp, *, lean=False):
    """ITRF -> J2000 (rad pole coordinates xp, yp; s' = 0): the transpose of
    pom00 . R3(Earth angle) . numat(obl80, nut80) . pmat76.  The Earth angle is
    ERFA's gst94 at UT1, or with lean gmst82 at UT1 plus dpsi cos(eps) from the
    nutation already formed: the angle of tempyx's TEME -> GTOD . TOD -> TEME,
    with no second evaluation of the series."""
    precession = erfa.pmat76(*tt)
    eps, dpsi, deps = nutation(tt)
    if lean:
        angle = erfa.gmst82(*ut1) + equinox_angle(eps, dpsi)
    else:
        angle = erfa.gst94(*ut1)
    pole = erfa.pom00(xp, yp, 0.0)
    chain = erfa.rxr(pole, erfa.rxr(rz(angle), erfa.rxr(erfa.numat(eps, dpsi, deps), precession)))
    return erfa.tr(chain)
