#include "tempyx/platform/thread_exit.hpp"

// Which C library: glibc defines __GLIBC__ in <features.h>.
#if defined(__has_include)
#if __has_include(<features.h>)
#include <features.h>
#endif
#endif

#if defined(__GLIBC__)
#include <pthread.h>
#include <setjmp.h>
#include <unistd.h>

// glibc's registration of a C cancellation buffer (GLIBC_2.3.3), which its
// pthread.h declares for C without exceptions only.
extern "C" {
void __pthread_register_cancel(__pthread_unwind_buf_t* buffer) __cleanup_fct_attribute;
void __pthread_unregister_cancel(__pthread_unwind_buf_t* buffer) __cleanup_fct_attribute;
}
#endif

namespace tempyx::platform {

#if defined(__GLIBC__)
namespace {

// Where a thread ended inside call_or_park stays: asleep, holding no lock,
// until the process exits.
[[noreturn]] void park() {
  for (;;) pause();
}

}  // namespace

// The unwind that pthread_exit starts calls glibc's stop function on each
// frame before that frame's personality routine; at the first frame whose
// stack address is at or past the buffer's saved stack pointer (the frame of
// call, or this one) it jumps back to the __sigsetjmp below, so only the
// frames inside call (the interpreter's, in C) are ever walked.
void call_or_park(void (*call)(void*), void* context) {
  __pthread_unwind_buf_t buffer;
  if (__sigsetjmp(reinterpret_cast<struct __jmp_buf_tag*>(buffer.__cancel_jmp_buf), 0) != 0) {
    park();
  }
  __pthread_register_cancel(&buffer);
  call(context);
  __pthread_unregister_cancel(&buffer);
}
#else
void call_or_park(void (*call)(void*), void* context) { call(context); }
#endif

}  // namespace tempyx::platform
