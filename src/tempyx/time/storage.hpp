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

// Has the kernel map the range for writing now (MADV_POPULATE_WRITE, Linux
// 5.14 and later), taking its page faults in one call ahead of the writes.
using platform::prefault_for_writing;

}  // namespace tempyx
