#pragma once

// The conversion of a script sequence of instants to a native one, for
// DateTimeArray(seq).  Included before any registration that takes a
// std::vector<DateTime>, in place of pybind11's own list conversion.

#include <pybind11/stl.h>

#include <cstddef>
#include <vector>

#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/bindings/python.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/storage.hpp"

namespace pybind11::detail {

// Accepts what pybind11's list conversion accepts (any sequence but str and
// bytes whose every item is a DateTime, copied in sequence order; the same
// signature, the same TypeError otherwise), and lets other threads in every
// few hundred microseconds while it copies (tempyx::bindings::Pauses).
// Those threads may change the sequence meanwhile.  Its length is read once;
// each item is copied the moment it is read, so the result holds instants
// that were in the sequence, in its order.  An item gone by then raises the
// sequence's own error (IndexError for a list that shrank); an item that is
// no longer a DateTime refuses the conversion (TypeError).
template <>
struct type_caster<std::vector<tempyx::DateTime>>
    : list_caster<std::vector<tempyx::DateTime>, tempyx::DateTime> {
  bool load(handle src, bool convert) {
    if (!isinstance<sequence>(src) || isinstance<bytes>(src) || isinstance<str>(src)) {
      return false;
    }
    const Py_ssize_t n = tempyx::bindings::sequence_size(src.ptr());
    if (n < 0) throw error_already_set();
    value.clear();
    value.reserve(static_cast<size_t>(n));
    const size_t bytes = static_cast<size_t>(n) * sizeof(tempyx::DateTime);
    if (bytes >= tempyx::HUGE_PAGE_THRESHOLD) tempyx::advise_huge_pages(value.data(), bytes);
    tempyx::bindings::Pauses pauses;
    for (Py_ssize_t i = 0; i < n; ++i) {
      const tempyx::bindings::Owned item(tempyx::bindings::sequence_item(src.ptr(), i));
      if (item.get() == nullptr) throw error_already_set();
      make_caster<tempyx::DateTime> instant;
      if (!instant.load(item.get(), convert)) return false;
      value.push_back(cast_op<tempyx::DateTime&&>(std::move(instant)));
      if (!pauses.step()) throw error_already_set();
    }
    return true;
  }
};

}  // namespace pybind11::detail
