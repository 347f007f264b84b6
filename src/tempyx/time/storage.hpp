#pragma once

// Advice to the kernel on large native storage: the records of a sequence,
// the item storage of a long Python list.  Linux only; elsewhere, and where
// the kernel refuses, nothing happens.  Each covers the whole pages of
// [data, data + bytes) and no others, and changes no byte of them.

#include <cstddef>

namespace tempyx {

// Asks for transparent huge pages (MADV_HUGEPAGE), which cut the page faults
// of writing the range for the first time.  Only a request.
void advise_huge_pages(const void* data, size_t bytes);

// Has the kernel map the range for writing now (MADV_POPULATE_WRITE, Linux
// 5.14 and later), taking its page faults in one call ahead of the writes.
void prefault_for_writing(const void* data, size_t bytes);

}  // namespace tempyx
