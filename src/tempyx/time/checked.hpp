#pragma once

// Signed 32-bit field arithmetic that refuses to overflow.  Calendar fields
// and duration components are int32; a sum that leaves that range is reported
// as std::overflow_error naming the field, never computed.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tempyx::detail {

[[noreturn]] inline void throw_field_overflow(const char* field) {
  throw std::overflow_error(std::string(field) + " overflows the signed 32-bit range");
}

// The exact sum or difference of two int32 fits in int64; it is returned
// where it fits in int32 too.
inline int32_t checked_int32(int64_t exact, const char* field) {
  if (exact < INT32_MIN || exact > INT32_MAX) throw_field_overflow(field);
  return static_cast<int32_t>(exact);
}

inline int32_t checked_add(int32_t a, int32_t b, const char* field) {
  return checked_int32(int64_t{a} + b, field);
}

inline int32_t checked_sub(int32_t a, int32_t b, const char* field) {
  return checked_int32(int64_t{a} - b, field);
}

// floor(n / d) for d > 0, rounding toward minus infinity (C++ division
// truncates toward zero).
inline int64_t floor_div(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

}  // namespace tempyx::detail
