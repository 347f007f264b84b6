"""ISO 8601 text of instants: DateTime.fromisoformat, isoformat and DateTimeArray.from_isoformat.

The reader's grammar and the writer's every field are tested natively (tests/cpp/test_iso8601.cpp);
here: what crosses from and to Python, agreement with Python's own reader, the round trip, and the
batch entry bit for bit against the single one.
"""

import calendar
import datetime
import doctest
import math
import struct

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st
from tempyx_names import ARRAY_FLOAT_ACCESSORS, CALENDAR_FIELDS, INT32_MAX, INT32_MIN

import tempyx
from tempyx import DateTime, DateTimeArray

UTC = datetime.UTC
MALFORMED = "expected YYYY-MM-DD"


def fields(t):
    return tuple(getattr(t, name) for name in CALENDAR_FIELDS)


def bits(x):
    return struct.pack("<d", x)


# --- one text -----------------------------------------------------------------


@pytest.mark.parametrize(
    ("text", "expected"),
    [
        ("2020-05-17", (2020, 5, 17, 0, 0, 0, 0)),
        ("2020-05-17 06:30", (2020, 5, 17, 6, 30, 0, 0)),
        ("2020-05-17T06:30:15.123456789Z", (2020, 5, 17, 6, 30, 15, 123456789)),
        # What Python's datetime.isoformat writes for aware datetimes.
        ("2020-05-17T08:30:15.250000+02:00", (2020, 5, 17, 6, 30, 15, 250000000)),
        ("2020-01-01T00:15:00-05:30", (2020, 1, 1, 5, 45, 0, 0)),
        ("2020-01-01T00:15:00+05:30", (2019, 12, 31, 18, 45, 0, 0)),
        # A leap-second label carries into the next minute, after the offset.
        ("2016-12-31T23:59:60Z", (2016, 12, 32, 0, 0, 0, 0)),
        ("2017-01-01T00:59:60.5+01:00", (2016, 12, 32, 0, 0, 0, 500000000)),
        ("-0044-03-15T12:00", (-44, 3, 15, 12, 0, 0, 0)),
        ("+10000-01-01", (10000, 1, 1, 0, 0, 0, 0)),
    ],
)
def test_fromisoformat_reads_the_utc_label(text, expected):
    assert fields(DateTime.fromisoformat(text)) == expected


class Text(str):
    def __repr__(self):
        raise AssertionError("a subclass's repr must not be called")


@pytest.mark.parametrize(
    ("text", "message"),
    [
        ("2020-13-01", "invalid ISO 8601 instant '2020-13-01': month outside 01-12"),
        ("2021-02-29", "invalid ISO 8601 instant '2021-02-29': day outside the month"),
        ("2020-05-17T24:00", "'2020-05-17T24:00': hour outside 00-23"),
        ("2020-05-17T06:30+24:00", "offset outside -23:59 to +23:59"),
        ("+2147483647-12-31T23:30-01:00", "year outside the signed 32-bit range"),
        ("", f"invalid ISO 8601 instant '': {MALFORMED}"),
        ("2020-05-17t06:30", MALFORMED),
        ("2020-05-17T06:30:15,5", MALFORMED),
        ("2020-05-17T06:30:15.1234567891", MALFORMED),
        ("2020-05-17T06:30:15+05:30:15", MALFORMED),
        (" 2020-05-17", MALFORMED),
        ("2020-05-17\x00", "'2020-05-17\\x00'"),
        ("２０２０-05-17", "invalid ISO 8601 instant '２０２０-05-17'"),
        ("2020-05-17\ud800", "'2020-05-17\\ud800'"),
        ("9" * 1000, "instant '" + "9" * 64 + "'...: "),
        (Text("2020-1-1"), "invalid ISO 8601 instant '2020-1-1'"),
    ],
)
def test_fromisoformat_refuses_with_the_text_quoted(text, message):
    with pytest.raises(ValueError) as info:
        DateTime.fromisoformat(text)
    assert message in str(info.value)


@pytest.mark.parametrize("argument", [b"2020-05-17", None, 20200517, ["2020-05-17"]])
def test_fromisoformat_takes_only_a_str(argument):
    with pytest.raises(TypeError):
        DateTime.fromisoformat(argument)


@pytest.mark.parametrize(
    ("make", "text"),
    [
        (lambda: DateTime(2020, 5, 17, 6, 30), "2020-05-17T06:30:00.000000000Z"),
        (lambda: DateTime(2010, 1, 32), "2010-02-01T00:00:00.000000000Z"),
        (lambda: DateTime(2024, 1, 1) - tempyx.nanoseconds(1), "2023-12-31T23:59:59.999999999Z"),
        (lambda: DateTime(2023, 12, 15) + tempyx.months(1), "2024-01-15T00:00:00.000000000Z"),
        (lambda: DateTime(-44, 3, 15), "-0044-03-15T00:00:00.000000000Z"),
        (lambda: DateTime(INT32_MAX, 12, 31), "+2147483647-12-31T00:00:00.000000000Z"),
    ],
)
def test_isoformat_writes_the_instant_the_fields_denote(make, text):
    assert make().isoformat() == text


def test_isoformat_reads_the_fields_as_they_are_now():
    t = DateTime(2020, 5, 17)
    t.day = 40
    t.jd_utc = math.nan
    assert t.isoformat() == "2020-06-09T00:00:00.000000000Z"


ANY_YEAR = st.integers(INT32_MIN, INT32_MAX)


# Any normalised fields: a day within its month (of the same year in the 400-year cycle).
@st.composite
def normalised(draw, years=ANY_YEAR):
    year = draw(years)
    month = draw(st.integers(1, 12))
    day = draw(st.integers(1, calendar.monthrange(2000 + year % 400, month)[1]))
    clock = draw(st.tuples(st.integers(0, 23), st.integers(0, 59), st.integers(0, 59)))
    return (year, month, day, *clock, draw(st.integers(0, 999_999_999)))


@settings(max_examples=300)
@given(normalised())
def test_written_text_reads_back_as_the_same_fields(f):
    t = DateTime(*f)
    assert fields(DateTime.fromisoformat(t.isoformat())) == f


def year_text(year):
    return f"{year:04d}" if 0 <= year <= 9999 else f"{year:+05d}"


@settings(max_examples=100)
@given(normalised(st.integers(-2000, 12000)))
def test_a_leap_second_label_reads_as_the_constructor_carries_it(f):
    year, month, day, hour, minute, _, nanosecond = f
    t = DateTime.fromisoformat(
        f"{year_text(year)}-{month:02d}-{day:02d}T{hour:02d}:{minute:02d}:60.{nanosecond:09d}Z"
    )
    assert fields(t) == fields(DateTime(*f[:5], 60, nanosecond))
    assert DateTime.fromisoformat(t.isoformat()).isoformat() == t.isoformat()


# Texts in the common part of both grammars, with the nanoseconds they name: years 0002-9998
# (so that any offset keeps the UTC label within datetime's years), 1 to 9 fraction digits, Z or
# an offset, or none (UTC for tempyx, naive for Python).
@st.composite
def common_texts(draw):
    year, month, day, hour, minute, second, nanosecond = draw(normalised(st.integers(2, 9998)))
    separator = draw(st.sampled_from("T "))
    text = f"{year:04d}-{month:02d}-{day:02d}{separator}{hour:02d}:{minute:02d}"
    digits = draw(st.integers(-1, 9))  # -1: no seconds
    if digits >= 0:
        text += f":{second:02d}"
    if digits > 0:
        text += "." + f"{nanosecond:09d}"[:digits]
    zone = draw(st.sampled_from(["", "Z", "+", "-"]))
    if zone in ("+", "-"):
        zone += f"{draw(st.integers(0, 23)):02d}:{draw(st.integers(0, 59)):02d}"
    named = int(f"{nanosecond:09d}"[: max(digits, 0)].ljust(9, "0"))
    return text + zone, named


@settings(max_examples=300)
@given(common_texts())
def test_texts_both_readers_accept_name_the_same_instant_as_pythons(case):
    text, nanosecond = case
    python = datetime.datetime.fromisoformat(text)
    if python.tzinfo is None:
        python = python.replace(tzinfo=UTC)
    t = DateTime.fromisoformat(text)
    assert t.to_datetime() == python
    assert t.nanosecond == nanosecond


def test_pythons_reader_reads_what_isoformat_writes():
    t = DateTime(2020, 5, 17, 6, 30, 15, 123456789)
    assert datetime.datetime.fromisoformat(t.isoformat()) == datetime.datetime(
        2020, 5, 17, 6, 30, 15, 123456, tzinfo=UTC
    )


# --- many texts ---------------------------------------------------------------

TEXTS = [
    "2020-05-17T06:30:15.123456789Z",
    "2016-12-31T23:59:59.5Z",
    "2016-12-31T23:59:60Z",
    "2017-01-01T00:59:60.25+01:00",
    "1850-01-01",
    "2100-02-28 23:00-05:00",
    "-0044-03-15T12:00",
    "+10000-01-01T00:00:00.000000001",
    "2023-11-30T00:00:00Z",
]


def same_instants(arr, singles):
    """Element i of arr equals singles[i] in every field, bit for bit."""
    assert len(arr) == len(singles)
    assert [fields(arr[i]) for i in range(len(arr))] == [fields(t) for t in singles]
    for name in ARRAY_FLOAT_ACCESSORS:
        values = getattr(arr, name)()
        if name in ("tai_minus_utc", "ut1_minus_utc"):  # not attributes of a DateTime
            alone = [getattr(DateTimeArray([t]), name)()[0] for t in singles]
        else:
            alone = [getattr(t, name) for t in singles]
        assert list(map(bits, values)) == list(map(bits, alone)), name
    for i, t in enumerate(singles):
        assert arr[i].itrf_to_j2000().tobytes() == t.itrf_to_j2000().tobytes()


def pandas():
    return pytest.importorskip("pandas")  # in requirements-dev.txt; not in the aarch64 root


class Texts:
    """A sequence whose items Python code gives out."""

    def __init__(self, items):
        self.items = items

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


def big_endian(texts):
    return np.array(texts, dtype=np.dtype("U40").newbyteorder(">"))


def strided(texts):
    doubled = np.array([t for text in texts for t in (text, "not this one")])
    return doubled[::2]


def read_only(texts):
    array = np.array(texts)
    array.flags.writeable = False
    return array


@pytest.mark.parametrize(
    "container",
    [
        list,
        tuple,
        Texts,
        np.array,
        big_endian,
        strided,
        read_only,
        lambda texts: np.array(texts[::-1])[::-1],
        lambda texts: np.array(texts, dtype=object),
        pytest.param(
            lambda texts: np.array(texts, dtype=np.dtypes.StringDType()),
            marks=pytest.mark.skipif(
                not hasattr(np.dtypes, "StringDType"), reason="NumPy 2's StringDType"
            ),
        ),
        lambda texts: [np.str_(text) for text in texts],
        lambda texts: [Text(text) for text in texts],
        lambda texts: pandas().Series(texts, index=range(7, 7 + len(texts))),
        lambda texts: pandas().Index(texts),
    ],
    ids=[
        "list",
        "tuple",
        "sequence",
        "array",
        "big-endian",
        "strided",
        "read-only",
        "negative stride",
        "objects",
        "StringDType",
        "numpy.str_",
        "str subclass",
        "pandas Series",
        "pandas Index",
    ],
)
def test_from_isoformat_equals_each_text_read_alone(container):
    texts = TEXTS * 150  # past a POLL_INTERVAL of instants
    same_instants(
        DateTimeArray.from_isoformat(container(texts)),
        [DateTime.fromisoformat(text) for text in texts],
    )


@pytest.mark.parametrize("empty", [[], (), np.array([], dtype="U1")])
def test_from_isoformat_of_nothing_is_an_empty_array(empty):
    assert len(DateTimeArray.from_isoformat(empty)) == 0


class NotAnArray:
    def __array__(self, dtype=None, copy=None):
        return ["2020-01-01"]


@pytest.mark.parametrize(
    ("texts", "error", "message"),
    [
        (["2020-01-01"] * 3 + ["2020-02-30", "bad"], ValueError,
         "element 3: invalid ISO 8601 instant '2020-02-30': day outside the month"),
        (["2020-01-01", "x" * 100], ValueError, "element 1: invalid ISO 8601 instant 'xxxx"),
        (np.array(["2020-01-01", "2020-01-01\u00e9"]), ValueError, "element 1: invalid ISO 8601 instant '2020-01-01\u00e9'"),
        (np.array(["2020-01-01", "a\x00b"]), ValueError, "'a\\x00b'"),
        (["2020-01-01", "2020\udc80"], ValueError, "'2020\\udc80'"),
        (["2020-01-01", None], TypeError, "from_isoformat: element 1 is NoneType, not a str"),
        (["2020-01-01", b"2020-01-01"], TypeError, "element 1 is bytes, not a str"),
        ("2020-01-01", TypeError, "got one str (DateTime.fromisoformat reads a single text)"),
        (b"2020-01-01", TypeError, "got one bytes"),
        (iter(["2020-01-01"]), TypeError, "expected a sequence of str"),
        ({"2020-01-01"}, TypeError, "expected a sequence of str"),
        (None, TypeError, "expected a sequence of str"),
        (np.array([["2020-01-01"]]), ValueError, "expected a 1-D array of str, got 2 dimensions"),
        (np.array("2020-01-01"), ValueError, "got 0 dimensions"),
        (np.array([b"2020-01-01"]), TypeError, "got an array of dtype bytes80"),
        (np.array(["2020-01-01"], dtype="datetime64[ns]"), TypeError, "dtype datetime64[ns]"),
        (np.arange(3), TypeError, "dtype int64"),
        (NotAnArray(), TypeError, "NotAnArray.__array__() gave list, not a NumPy array"),
    ],
)  # fmt: skip
def test_from_isoformat_refuses_bad_input_clearly(texts, error, message):
    with pytest.raises(error) as info:
        DateTimeArray.from_isoformat(texts)
    assert message in str(info.value)


def test_from_isoformat_reports_the_sequences_own_errors():
    class Failing(Texts):
        def __getitem__(self, i):
            if i == 2:
                raise KeyError("no item 2")
            return super().__getitem__(i)

    with pytest.raises(KeyError, match="no item 2"):
        DateTimeArray.from_isoformat(Failing(["2020-01-01"] * 5))

    class Lying(Texts):
        def __len__(self):
            return 10

    with pytest.raises(IndexError):
        DateTimeArray.from_isoformat(Lying(["2020-01-01"] * 3))


# --- documentation ------------------------------------------------------------


@pytest.mark.parametrize(
    "entry",
    [
        DateTime.from_datetime,
        DateTime.to_datetime,
        DateTime.fromisoformat,
        DateTime.isoformat,
        DateTimeArray.from_isoformat,
    ],
    ids=lambda entry: entry.__name__,
)
def test_docstring_examples_run_as_shown(entry):
    test = doctest.DocTestParser().get_doctest(entry.__doc__, {}, entry.__name__, None, 0)
    assert test.examples, "no example"
    assert doctest.DocTestRunner().run(test).failed == 0
