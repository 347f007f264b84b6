// ISO 8601 text and Python datetime for instants: DateTime.from_datetime,
// to_datetime, fromisoformat and isoformat, and
// DateTimeArray.from_isoformat.  The reading and writing are the core's
// (time/iso8601.hpp); text_input.hpp copies texts out of Python,
// python_datetime.hpp converts datetime objects.

#include <pybind11/stl.h>

#include <string_view>
#include <vector>

#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/bindings/python_datetime.hpp"
#include "tempyx/bindings/registration.hpp"
#include "tempyx/bindings/text_input.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"
#include "tempyx/time/iso8601.hpp"

namespace tempyx::bindings {

// A Python object passed through as it is, rendered in signatures by the
// type that Name gives; the entry checks it itself and says what is wrong.
template <typename Name>
struct Passed {
  // An owning reference, so the object stays alive while an entry works on it, even if the
  // caller's other references go away meanwhile.
  py::object object;
};

// Only signature text: no type check follows from it, so a wrong name here would mislead the
// reader of help() but change no call.
struct DatetimeName {
  static constexpr auto name = py::detail::const_name("datetime.datetime");
};

struct TextsName {
  static constexpr auto name =
      py::detail::const_name("collections.abc.Sequence[str] | numpy.ndarray");
};

}  // namespace tempyx::bindings

namespace pybind11::detail {

// Must be visible before the first entry that takes or returns a Passed is registered, or pybind11
// would treat Passed as an unregistered class.
template <typename Name>
struct type_caster<tempyx::bindings::Passed<Name>> {
  // The macro declares the member value, which load fills, and the signature text taken from Name.
  PYBIND11_TYPE_CASTER(tempyx::bindings::Passed<Name>, Name::name);

  // Takes any object, None included, so pybind11 never refuses the argument by type; the entry's
  // own check decides and words the error.
  bool load(handle source, bool) {
    value.object = reinterpret_borrow<object>(source);
    return true;
  }

  // The reference held by source passes to the caller. Returning the bare handle without release()
  // would let source's destructor drop that reference first.
  static handle cast(tempyx::bindings::Passed<Name> source, return_value_policy, handle) {
    return source.object.release();
  }
};

}  // namespace pybind11::detail

namespace tempyx::bindings {

namespace {

using Datetime = Passed<DatetimeName>;

const char* const FROM_DATETIME_DOC = R"(The instant that an aware datetime names, as a UTC label.

The datetime is converted to UTC by its ``utcoffset()`` (seconds and
microseconds of an offset included), from its fields, so that years 1 and
9999 convert whatever the offset.  A ``pandas.Timestamp`` keeps its
nanoseconds.  A naive datetime (no tzinfo, or a tzinfo whose ``utcoffset()``
is None) raises ValueError: it is as often local time as UTC, so mark it
with ``dt.replace(tzinfo=datetime.timezone.utc)`` or its zone.

>>> import datetime, tempyx
>>> paris = datetime.timezone(datetime.timedelta(hours=2))
>>> print(tempyx.DateTime.from_datetime(datetime.datetime(2020, 5, 17, 8, 30, tzinfo=paris)))
2020-5-17 6:30:0.0
)";

// In the example 123456789 ns becomes 123456 microseconds: the last 789 ns are dropped, not
// rounded up to 123457.
const char* const TO_DATETIME_DOC =
    R"(An aware datetime in UTC (tzinfo ``datetime.timezone.utc``) of the instant
that the fields denote, the nanoseconds truncated to microseconds.

Day 32 of January gives 1 February, a negative second the second before.
A year outside 1 to 9999 raises ValueError.

>>> import tempyx
>>> tempyx.DateTime(2020, 5, 17, 6, 30, 0, 123456789).to_datetime()
datetime.datetime(2020, 5, 17, 6, 30, 0, 123456, tzinfo=datetime.timezone.utc)
)";

// In the last example second 60 carries through minute and hour into day 32, and the carry stops
// there: the month stays 12. isoformat is what turns such a day into the first of the next month.
const char* const FROMISOFORMAT_DOC = R"(The instant of an ISO 8601 text.

Reads ``YYYY-MM-DD``, then optionally ``T`` or a space with ``hh:mm``,
``:ss``, a fraction of 1 to 9 digits, and ``Z`` or ``+hh:mm``/``-hh:mm``;
years outside 0000-9999 in the expanded form (``-0044``, ``+10000``).  An
offset gives the UTC label; without one the text is read as UTC.  Second 60
(a leap second) carries into the next minute, as the constructor carries
it.  Anything else raises ValueError quoting the text.

>>> import tempyx
>>> print(tempyx.DateTime.fromisoformat("2020-05-17T08:30:15.5+02:00"))
2020-5-17 6:30:15.500000000
>>> print(tempyx.DateTime.fromisoformat("2016-12-31T23:59:60Z"))
2016-12-32 0:0:0.0
)";

// The round trip is promised for normalised fields only: January 32 is written as 1 February and
// so reads back as month 2, day 1.
const char* const ISOFORMAT_DOC =
    R"(The ISO 8601 text of the instant that the fields denote, in UTC: zero-padded
fields, all nine fraction digits and ``Z``; years outside 0000-9999 in the
expanded form (``-0044-03-15T...``, ``+10000-01-01T...``).

``DateTime.fromisoformat`` reads it back as the same fields for every
normalised instant; Python's ``datetime.fromisoformat`` reads it too (to the
microsecond).

>>> import tempyx
>>> tempyx.DateTime(2020, 5, 17, 6, 30).isoformat()
'2020-05-17T06:30:00.000000000Z'
>>> tempyx.DateTime(2010, 1, 32).isoformat()
'2010-02-01T00:00:00.000000000Z'
)";

const char* const FROM_ISOFORMAT_DOC =
    R"(The instants of a sequence of ISO 8601 texts (a list, a tuple, a 1-D NumPy
array of str, a pandas Series or Index of str), each read as
``DateTime.fromisoformat`` reads it, leap seconds included.

The texts are copied first, then read and set up natively without the
interpreter lock; Ctrl-C interrupts a long call.  A text that is not read
raises ValueError quoting it and naming its position; an item that is not
a str raises TypeError.

>>> import tempyx
>>> arr = tempyx.DateTimeArray.from_isoformat(["2016-12-31T23:59:59Z", "2016-12-31T23:59:60Z"])
>>> arr.tai_minus_utc()
[36.0, 37.0]
)";

// Takes over the reference that datetime_of_instant returns, without adding another.
Datetime to_datetime(const DateTime& self) {
  return {py::reinterpret_steal<py::object>(datetime_of_instant(self))};
}

DateTime from_datetime(const Datetime& dt) { return instant_of_datetime(dt.object.ptr()); }

// A str subclass is accepted too; its characters are read straight from the object's storage, so
// none of its overridden methods run.
DateTime fromisoformat(const py::str& text) {
  PyObject* object = text.ptr();
  // Every character of a text that is read is ASCII.
  if (!PyUnicode_IS_ASCII(object)) raise_invalid_text(object, Iso8601Problem::malformed);
  try {
    // An ASCII str stores one byte per character, so its length is also its size in bytes. The
    // check above must come first: other texts may use wider characters. The view copies nothing
    // and relies on the caller's reference to text.
    return datetime_from_iso8601(
        std::string_view(static_cast<const char*>(PyUnicode_DATA(object)),
                         static_cast<size_t>(PyUnicode_GET_LENGTH(object))));
  } catch (const InvalidIso8601& refusal) {
    // Throws on every path, so the function cannot end without a value.
    raise_invalid_text(object, refusal.problem());
  }
}

py::str isoformat(const DateTime& self) {
  // Lives on the stack; py::str copies the characters out. It needs no terminating null, because
  // write_iso8601 gives the length, 30 for 2020-05-17T06:30:00.000000000Z.
  char text[ISO8601_MAX_LENGTH];
  return py::str(text, write_iso8601(self, text));
}

// The texts are copied with the lock held, then read and set up without it.
DateTimeArray from_isoformat(const Passed<TextsName>& texts) {
  // The copy owns its characters, so other threads may change the list or array once the lock is
  // released. The name given here begins the messages of type errors.
  const CopiedTexts copied = copy_texts(texts.object.ptr(), "from_isoformat");
  SignalPolls polls(static_cast<int64_t>(copied.size()));
  const Poll poll = polls.poll();
  // The handler stands outside without_lock because raise_invalid_text makes Python objects, which
  // needs the lock.
  try {
    return without_lock([&copied, poll] {
      // The views point into copied, which must neither grow nor go away while they are in use; it
      // is const and outlives this call.
      const std::vector<std::string_view> views = copied.views();
      return instants_of_iso8601(views.data(), views.size(), poll);
    });
  } catch (const InvalidIso8601& refusal) {
    // The refusal's element indexes copied and is counted from 0, so a bad second text is reported
    // as element 1.
    raise_invalid_text(copied, refusal);
  }
}

}  // namespace

void register_text(py::module_& m) {
  // Fetches the class already in the module and adds to it; declaring a second py::class_ for
  // DateTime would fail as a duplicate registration. The borrow checks nothing, so the attribute
  // name and the C++ type must agree.
  py::reinterpret_borrow<py::class_<DateTime>>(m.attr("DateTime"))
      .def_static("from_datetime", &from_datetime, py::arg("dt"), py::pos_only(), FROM_DATETIME_DOC)
      .def("to_datetime", &to_datetime, TO_DATETIME_DOC)
      .def_static("fromisoformat", &fromisoformat, py::arg("text"), py::pos_only(),
                  FROMISOFORMAT_DOC)
      .def("isoformat", &isoformat, ISOFORMAT_DOC);
  py::reinterpret_borrow<py::class_<DateTimeArray>>(m.attr("DateTimeArray"))
      .def_static("from_isoformat", &from_isoformat, py::arg("texts"), py::pos_only(),
                  FROM_ISOFORMAT_DOC);
}

}  // namespace tempyx::bindings
