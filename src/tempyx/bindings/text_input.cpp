#include "tempyx/bindings/text_input.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/bindings/numpy_input.hpp"

namespace tempyx::bindings {

namespace {

// Bytes reserved per text before the copy starts: room for the longest
// common form ("2020-05-17T06:30:00.000000000+05:30" is 35), so that the
// store rarely grows (and copies itself) while the lock is held.
constexpr size_t BYTES_PER_TEXT = 40;
// Texts whose bytes are reserved ahead; past them the store grows as needed.
constexpr size_t RESERVED_TEXTS = size_t{1} << 24;

[[noreturn]] void raise(PyObject* type, PyObject* message) {
  if (message != nullptr) {
    PyErr_SetObject(type, message);
    Py_DECREF(message);
  }
  throw py::error_already_set();
}

// Refuses more texts than a DateTimeArray holds, before any is copied: the
// reader throws its std::length_error before it reads a text.
void refuse_too_many(Py_ssize_t count) {
  if (count > INT32_MAX) instants_of_iso8601(nullptr, static_cast<size_t>(count));
}

// The texts of a 1-D NumPy array of kind 'U', read from its buffer
// (InputArray::for_each_element: a pause lets other threads in, which may
// resize or retype the array meanwhile).
CopiedTexts copy_ucs4_array(const InputArray& array) {
  const auto count = static_cast<Py_ssize_t>(array.size());
  refuse_too_many(count);
  const auto code_points = static_cast<size_t>(array.itemsize()) / 4;
  CopiedTexts texts;
  texts.reserve(static_cast<size_t>(count));
  array.for_each_element([&texts, code_points](const char* element, bool swap, size_t) {
    texts.append_ucs4(element, code_points, swap);
  });
  return texts;
}

// Appends item i of the sequence, a str.
void append_item(CopiedTexts& texts, PyObject* item, Py_ssize_t i, const char* entry) {
  if (!PyUnicode_Check(item)) {
    raise(PyExc_TypeError, PyUnicode_FromFormat("%s: element %zd is %.200s, not a str", entry, i,
                                                Py_TYPE(item)->tp_name));
  }
  texts.append(item);
}

// The texts of any other sequence of str, item by item.  A list's items are
// read in place: nothing runs between reading one and copying its text, and
// the length is checked again for each, since a pause lets other threads
// change the list.
CopiedTexts copy_sequence(PyObject* sequence, const char* entry) {
  const Py_ssize_t count = sequence_size(sequence);
  if (count < 0) throw py::error_already_set();
  refuse_too_many(count);
  CopiedTexts texts;
  texts.reserve(static_cast<size_t>(count));
  Pauses pauses;
  const bool list = PyList_CheckExact(sequence);
  for (Py_ssize_t i = 0; i < count; ++i) {
    if (list && i < PyList_GET_SIZE(sequence)) {
      append_item(texts, PyList_GET_ITEM(sequence, i), i, entry);
    } else {
      const Owned item(sequence_item(sequence, i));
      if (item.get() == nullptr) throw py::error_already_set();
      append_item(texts, item.get(), i, entry);
    }
    if (!pauses.step()) throw py::error_already_set();
  }
  return texts;
}

// The name of an array's dtype ("int64"), read as Python reads it.
PyObject* dtype_name(PyObject* array) {
  const Owned dtype(attribute_of(array, "dtype"));
  if (dtype.get() == nullptr) return nullptr;
  return attribute_of(dtype.get(), "name");
}

}  // namespace

std::vector<std::string_view> CopiedTexts::views() const {
  std::vector<std::string_view> all;
  all.reserve(size());
  for (size_t i = 0; i < size(); ++i) all.push_back((*this)[i]);
  return all;
}

void CopiedTexts::reserve(size_t count) {
  ends_.reserve(count);
  chars_.reserve(std::min(count, RESERVED_TEXTS) * BYTES_PER_TEXT);
}

void CopiedTexts::append_utf8(const char* bytes, size_t size) {
  chars_.insert(chars_.end(), bytes, bytes + size);
  ends_.push_back(chars_.size());
}

void CopiedTexts::append(PyObject* text) {
  const auto length = static_cast<size_t>(PyUnicode_GET_LENGTH(text));
  if (PyUnicode_IS_ASCII(text)) {
    append_utf8(static_cast<const char*>(PyUnicode_DATA(text)), std::min(length, KEPT));
    return;
  }
  // Held while Python makes objects, in case the text is a list's item that
  // a finaliser run meanwhile takes out.
  Py_INCREF(text);
  const Owned held(text);
  const Owned kept(PyUnicode_Substring(text, 0, static_cast<Py_ssize_t>(KEPT)));
  if (kept.get() == nullptr) throw py::error_already_set();
  const Owned bytes(PyUnicode_AsEncodedString(kept.get(), "utf-8", "surrogatepass"));
  if (bytes.get() == nullptr) throw py::error_already_set();
  append_utf8(PyBytes_AS_STRING(bytes.get()), static_cast<size_t>(PyBytes_GET_SIZE(bytes.get())));
}

void CopiedTexts::append_ucs4(const char* data, size_t count, bool swap) {
  const auto code_point = [data, swap](size_t i) {
    uint32_t c = 0;
    std::memcpy(&c, data + 4 * i, 4);
    if (swap) c = (c >> 24) | ((c >> 8) & 0xFF00) | ((c << 8) & 0xFF0000) | (c << 24);
    return c;
  };
  size_t length = count;
  while (length > 0 && code_point(length - 1) == 0) --length;
  length = std::min(length, KEPT);
  // UTF-8 of each code point (surrogates as "surrogatepass" writes them,
  // anything past U+10FFFF as U+FFFD): four bytes at most.
  char utf8[4 * KEPT];
  char* out = utf8;
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = code_point(i);
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
      continue;
    }
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  append_utf8(utf8, static_cast<size_t>(out - utf8));
}

CopiedTexts copy_texts(PyObject* texts, const char* entry) {
  if (PyUnicode_Check(texts) || PyBytes_Check(texts) || PyByteArray_Check(texts)) {
    raise(PyExc_TypeError, PyUnicode_FromFormat("%s: expected a sequence of str, got one %.200s "
                                                "(DateTime.fromisoformat reads a single text)",
                                                entry, Py_TYPE(texts)->tp_name));
  }
  if (!is_ndarray(texts) && !PyList_CheckExact(texts) && !PyTuple_CheckExact(texts)) {
    // An object that gives a NumPy array of itself (a pandas Series or
    // Index, whose items are looked up by label) is read as that array.
    const Owned array(call_method(texts, "__array__"));
    if (array.get() != nullptr) {
      if (!is_ndarray(array.get())) {
        raise(PyExc_TypeError,
              PyUnicode_FromFormat("%s: %.200s.__array__() gave %.200s, not a NumPy array", entry,
                                   Py_TYPE(texts)->tp_name, Py_TYPE(array.get())->tp_name));
      }
      return copy_texts(array.get(), entry);
    }
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw py::error_already_set();
    PyErr_Clear();
  }
  if (is_ndarray(texts)) {
    const InputArray array(texts, entry, "texts");
    if (array.ndim() != 1) {
      raise(PyExc_ValueError,
            PyUnicode_FromFormat("%s: expected a 1-D array of str, got %d dimensions", entry,
                                 array.ndim()));
    }
    const char kind = array.kind();
    if (kind == 'U') return copy_ucs4_array(array);
    if (kind != 'O' && kind != 'T') {  // objects, NumPy 2's variable-width strings
      const Owned name(dtype_name(texts));
      if (name.get() == nullptr) throw py::error_already_set();
      raise(PyExc_TypeError,
            PyUnicode_FromFormat("%s: expected an array of str, got an array of dtype %S", entry,
                                 name.get()));
    }
  } else if (!PySequence_Check(texts)) {
    raise(PyExc_TypeError,
          PyUnicode_FromFormat("%s: expected a sequence of str (a list, a tuple or a 1-D NumPy "
                               "array of str), got %.200s",
                               entry, Py_TYPE(texts)->tp_name));
  }
  return copy_sequence(texts, entry);
}

void raise_invalid_text(PyObject* text, Iso8601Problem problem, size_t element) {
  const Py_ssize_t limit = InvalidIso8601::QUOTED_LENGTH;
  const bool cut = PyUnicode_GET_LENGTH(text) > limit;
  // A str made here, whose repr runs no Python code (a subclass's might).
  const Owned shown(PyUnicode_Substring(text, 0, std::min(PyUnicode_GET_LENGTH(text), limit)));
  if (shown.get() == nullptr) throw py::error_already_set();
  const char* more = cut ? "..." : "";
  raise(PyExc_ValueError,
        element == InvalidIso8601::NO_ELEMENT
            ? PyUnicode_FromFormat("invalid ISO 8601 instant %R%s: %s", shown.get(), more,
                                   describe(problem))
            : PyUnicode_FromFormat("element %zu: invalid ISO 8601 instant %R%s: %s", element,
                                   shown.get(), more, describe(problem)));
}

void raise_invalid_text(const CopiedTexts& texts, const InvalidIso8601& refusal) {
  const std::string_view text = texts[refusal.element()];
  const Owned decoded(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogatepass"));
  if (decoded.get() == nullptr) throw py::error_already_set();
  raise_invalid_text(decoded.get(), refusal.problem(), refusal.element());
}

}  // namespace tempyx::bindings
