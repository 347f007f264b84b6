import tempyx


def test_j2000_instant_has_its_julian_date():
    assert tempyx.DateTime(2000, 1, 1, 12).jd_utc == 2451545.0
