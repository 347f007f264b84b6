#pragma once

// Memory hints: advice to the kernel on large storage, and prefetches.  Each
// only saves time; where the platform has no such hint (and in a
// TEMPYX_PORTABLE build) it does nothing, and none changes a byte of memory.

#include <cstddef>

namespace tempyx::platform {

// Asks for transparent huge pages (MADV_HUGEPAGE on Linux), which cut the
// page faults of writing the range for the first time.  Covers the whole
// pages of [data, data + bytes) and no others.  Only a request.
void advise_huge_pages(const void* data, size_t bytes);

// Has the kernel map the whole pages of [data, data + bytes) for writing now
// (MADV_POPULATE_WRITE, Linux 5.14 and later), taking their page faults in one
// call ahead of the writes.
void prefault_for_writing(const void* data, size_t bytes);

// Brings the cache line at p towards the CPU ahead of a read or a write.
inline void prefetch_for_read(const void* p) {
#if !defined(TEMPYX_PORTABLE) && (defined(__GNUC__) || defined(__clang__))
  __builtin_prefetch(p, 0);
#else
  (void)p;
#endif
}

inline void prefetch_for_write(const void* p) {
#if !defined(TEMPYX_PORTABLE) && (defined(__GNUC__) || defined(__clang__))
  __builtin_prefetch(p, 1);
#else
  (void)p;
#endif
}

}  // namespace tempyx::platform
