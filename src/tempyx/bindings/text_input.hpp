#pragma once

// Texts from Python for the ISO 8601 reader: one str, or a sequence of them
// (a list, a tuple, any sequence, a NumPy array of str) copied under the
// interpreter lock into native memory, so that the reading can run without
// it while other threads change the sequence.  And the ValueError that
// quotes a text the reader refused.

#include <cstddef>
#include <string_view>
#include <vector>

#include "tempyx/bindings/python.hpp"
#include "tempyx/time/iso8601.hpp"

namespace tempyx::bindings {

// Texts packed end to end, each cut after KEPT code points: a longer text
// is never an instant, and an error quotes its beginning only.  ASCII texts
// are kept as they are; any other text as its UTF-8 (lone surrogates
// included, as Python's "surrogatepass" writes them), which the reader
// refuses since every character it reads is ASCII.
class CopiedTexts {
 public:
  static constexpr size_t KEPT = InvalidIso8601::QUOTED_LENGTH + 1;
  static_assert(KEPT > ISO8601_LONGEST_READ, "a text cut after KEPT code points is never read");

  size_t size() const { return ends_.size(); }
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return {chars_.data() + begin, ends_[i] - begin};
  }
  // The texts as views into this holder.
  std::vector<std::string_view> views() const;

  void reserve(size_t count);
  // Appends the first KEPT code points of a str.  Throws error_already_set.
  void append(PyObject* text);
  // Appends `count` UCS4 code points in NumPy's layout (4 bytes each, in the
  // array's byte order: `swap` when it is not the machine's), NUL-padded:
  // the trailing NULs are no part of the text.
  void append_ucs4(const char* data, size_t count, bool swap);

 private:
  void append_utf8(const char* bytes, size_t size);

  std::vector<char> chars_;
  std::vector<size_t> ends_;
};

// The texts of a sequence of str, or of a 1-D NumPy array of str (read from
// its buffer as numpy_input.hpp reads arrays, in any byte order and stride;
// an object array as a sequence), or of the array that an object's __array__() gives (a pandas
// Series or Index), copied in order with the lock held, letting other threads in
// as it goes (Pauses).  The sequence's length is read once; an item gone by
// the time it is read raises the sequence's own error (IndexError for a
// list that shrank), and an array whose shape or dtype another thread
// changes meanwhile raises ValueError.  Throws error_already_set with
// TypeError for anything that is not such a sequence (a str alone
// included), naming the position of an item that is not a str; ValueError
// for an array of another dimension; std::length_error for more texts than
// a DateTimeArray holds.  `entry` names the caller in the errors.
CopiedTexts copy_texts(PyObject* texts, const char* entry);

// Raises ValueError "[element <i>: ]invalid ISO 8601 instant <repr>:
// <problem>", quoting the first QUOTED_LENGTH code points of the str text
// ("..." after them when it is longer), with the element's position when
// it is one of a batch (element != InvalidIso8601::NO_ELEMENT).
[[noreturn]] void raise_invalid_text(PyObject* text, Iso8601Problem problem,
                                     size_t element = InvalidIso8601::NO_ELEMENT);

// The same for a text of a CopiedTexts (refused by the reader as `refusal`
// says).
[[noreturn]] void raise_invalid_text(const CopiedTexts& texts, const InvalidIso8601& refusal);

}  // namespace tempyx::bindings
