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

inline int32_t checked_add(int32_t a, int32_t b, const char* field) {
  int32_t result;
  if (__builtin_add_overflow(a, b, &result)) throw_field_overflow(field);
  return result;
}

inline int32_t checked_sub(int32_t a, int32_t b, const char* field) {
  int32_t result;
  if (__builtin_sub_overflow(a, b, &result)) throw_field_overflow(field);
  return result;
}

}  // namespace tempyx::detail
