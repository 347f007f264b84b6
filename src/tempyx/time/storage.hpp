#pragma once

// Advice to the kernel on large native storage: the records of a sequence,
// the item storage of a long Python list.  Linux only; elsewhere, and where
// the kernel refuses, nothing happens.  Each covers the whole pages of
// [data, data + bytes) and no others, and changes no byte of them.  The
// platform's memory hints do the work (platform/memory.hpp).

#include <cstddef>

#include "tempyx/platform/memory.hpp"

namespace tempyx {

// Asks for transparent huge pages (MADV_HUGEPAGE), which cut the page faults
// of writing the range for the first time.  Only a request.
using platform::advise_huge_pages;

// Storage of instants worth backing with huge pages: 8 MiB and more.  Fewer
// page faults when it is first written, and freeing it (with its array,
// under the interpreter lock) takes microseconds.
constexpr size_t HUGE_PAGE_THRESHOLD = size_t{8} << 20;

// Has the kernel map the range for writing now (MADV_POPULATE_WRITE, Linux
// 5.14 and later), taking its page faults in one call ahead of the writes.
using platform::prefault_for_writing;

}  // namespace tempyx
