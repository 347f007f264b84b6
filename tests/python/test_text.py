"""Text forms of instants and durations: str is the bare form, repr the tagged one."""

import pytest
from tempyx_names import INT32_MAX, INT32_MIN

from tempyx import DateTime, TimeDelta, months, seconds


@pytest.mark.parametrize(
    ("make", "text"),
    [
        (lambda: DateTime(2024, 3, 9, 7, 5, 3, 120000000), "2024-3-9 7:5:3.120000000"),
        (lambda: DateTime(2024, 1, 1), "2024-1-1 0:0:0.0"),
        (lambda: DateTime(2024, 12, 31, 23, 59, 59, 999999999), "2024-12-31 23:59:59.999999999"),
        (lambda: DateTime(2024, 1, 1, 0, 0, 0, 5), "2024-1-1 0:0:0.5"),
        (lambda: DateTime(2024, 1, 1, 0, 0, 0, 500000000), "2024-1-1 0:0:0.500000000"),
        (lambda: DateTime(2024, 3, 9, 7, 5, 3), "2024-3-9 7:5:3.0"),
        (lambda: DateTime(800, 1, 1), "800-1-1 0:0:0.0"),
        (lambda: DateTime(-44, 3, 15), "-44-3-15 0:0:0.0"),
        (lambda: DateTime(0, 1, 1), "0-1-1 0:0:0.0"),
        (lambda: DateTime(2024, 1, 1) - seconds(1), "2024-1-1 0:0:-1.0"),
        (lambda: DateTime(2024, 1, 5) - months(2), "2024--1-5 0:0:0.0"),
        (lambda: DateTime(2023, 12, 15) + months(1), "2023-13-15 0:0:0.0"),
        (lambda: DateTime(2010, 1, 32), "2010-1-32 0:0:0.0"),
        (lambda: DateTime(2016, 12, 31, 23, 59, 60), "2016-12-32 0:0:0.0"),
        (lambda: DateTime(2024, 1, 1, -1, -2, -3, -4), "2024-1-1 -1:-2:-3.-4"),
        (
            lambda: DateTime(INT32_MIN, INT32_MAX, INT32_MIN, 0, 0, 0, INT32_MIN),
            "-2147483648-2147483647--2147483648 0:0:0.-2147483648",
        ),
    ],
)
def test_instant_text(make, text):
    t = make()
    assert str(t) == text
    assert repr(t) == f"<DateTime: {text}>"


@pytest.mark.parametrize(
    ("make", "text"),
    [
        (lambda: TimeDelta(1, 2, 3, 4, 5, 6, 7), "1Y 2M 3D 4h 5m 6s 7ns"),
        (lambda: TimeDelta(), "0Y 0M 0D 0h 0m 0s 0ns"),
        (
            lambda: DateTime(2024, 3, 1) - DateTime(2024, 2, 28, 12),
            "0Y 1M -27D -12h 0m 0s 0ns",
        ),
        (lambda: seconds(90), "0Y 0M 0D 0h 0m 90s 0ns"),
        (
            lambda: TimeDelta(nanoseconds=1_500_000_000),
            "0Y 0M 0D 0h 0m 0s 1500000000ns",
        ),
        (
            lambda: TimeDelta(INT32_MIN, INT32_MAX, -1, 0, 0, 0, INT32_MIN),
            "-2147483648Y 2147483647M -1D 0h 0m 0s -2147483648ns",
        ),
    ],
)
def test_duration_text(make, text):
    d = make()
    assert str(d) == text
    assert repr(d) == f"<TimeDelta: {text}>"


def test_text_follows_fields_rewritten_by_a_script():
    t = DateTime(2024, 1, 1)
    t.month = 11
    t.nanosecond = 7
    assert str(t) == "2024-11-1 0:0:0.7"
    d = TimeDelta()
    d.seconds = 90
    assert repr(d) == "<TimeDelta: 0Y 0M 0D 0h 0m 90s 0ns>"


def test_containers_and_formatting_use_the_two_forms():
    t = DateTime(2024, 3, 9, 7, 5, 3)
    d = seconds(1)
    assert repr([t, d]) == "[<DateTime: 2024-3-9 7:5:3.0>, <TimeDelta: 0Y 0M 0D 0h 0m 1s 0ns>]"
    assert f"{t} | {d}" == "2024-3-9 7:5:3.0 | 0Y 0M 0D 0h 0m 1s 0ns"
