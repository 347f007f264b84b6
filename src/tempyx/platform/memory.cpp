#include "tempyx/platform/memory.hpp"

#include <cstdint>

#if defined(__linux__) && !defined(TEMPYX_PORTABLE)
#define TEMPYX_KERNEL_ADVICE 1
#include <sys/mman.h>
#include <unistd.h>
#else
#define TEMPYX_KERNEL_ADVICE 0
#endif

namespace tempyx::platform {

namespace {

#if TEMPYX_KERNEL_ADVICE
// MADV_POPULATE_WRITE, named here for C libraries whose headers predate it.
constexpr int POPULATE_WRITE = 23;

// madvise(advice) over the whole pages of [data, data + bytes); its answer is
// not needed (the advice only saves time).
void advise_whole_pages(const void* data, size_t bytes, int advice) {
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  const auto size = static_cast<uintptr_t>(page);
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + size - 1) / size * size;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) / size * size;
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}
#endif

}  // namespace

void advise_huge_pages(const void* data, size_t bytes) {
#if TEMPYX_KERNEL_ADVICE && defined(MADV_HUGEPAGE)
  advise_whole_pages(data, bytes, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void prefault_for_writing(const void* data, size_t bytes) {
#if TEMPYX_KERNEL_ADVICE
  advise_whole_pages(data, bytes, POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace tempyx::platform
