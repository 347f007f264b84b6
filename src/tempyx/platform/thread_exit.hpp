#pragma once

// A thread that the C library ends (pthread_exit) inside a call: it stops
// there for good instead of being unwound through the frames that called.

namespace tempyx::platform {

// Calls call(context).  If the thread is ended inside it, as an interpreter
// ends a thread that comes back for its lock once finalisation has begun,
// nothing outside call is unwound: no destructor and no exception handler
// of the calling frames runs, and no C++ runtime is asked to walk them.
//   - glibc: pthread_exit unwinds the stack (a forced unwind through
//     libgcc_s, whatever C++ library the frames were built with).  The call
//     runs under a cancellation buffer of the C kind (as C's
//     pthread_cleanup_push makes), which the unwind reaches before any frame
//     of the caller; from there the thread sleeps until the process ends.
//   - Other C libraries (macOS, musl, Windows' ExitThread) end a thread
//     without unwinding its frames: call is simply called.
// call must not throw, and must hold nothing that needs freeing: what the
// thread holds when it stops is left as it is.
void call_or_park(void (*call)(void*), void* context);

}  // namespace tempyx::platform
