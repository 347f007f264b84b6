#pragma once

// The interpreter lock around the batch entries: letting it go for native
// work and taking it back, letting other threads in during long stretches
// under it, and looking for signals without it.
//
// Python 3.12 ends a thread that comes back for the lock after finalisation
// has begun (a daemon thread at exit) with pthread_exit, whose forced unwind
// runs the cleanups of every frame on its way out and aborts the process
// when it meets a destructor or a noexcept frame.  So the lock is only ever
// taken back in ordinary code (LockHold::retake, the interpreter's own
// function calls), never in a destructor; no handler here swallows that
// unwind; and whatever holds a Python reference across such a point lets it
// go only if the thread holds the lock (Owned), leaking it otherwise.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

#include "tempyx/bindings/python.hpp"
#include "tempyx/time/sequences.hpp"

namespace tempyx::bindings {

namespace py = pybind11;

// A new reference, released with the holder if the calling thread holds the
// interpreter lock at that moment; a thread that the interpreter ends while
// it waits for the lock unwinds without it and leaks the reference instead.
class Owned {
 public:
  explicit Owned(PyObject* object) : object_(object) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (object_ != nullptr && PyGILState_Check() != 0) Py_DECREF(object_);
  }
  PyObject* get() const { return object_; }
  // Hands the reference on; the holder is left empty.
  PyObject* release() { return std::exchange(object_, nullptr); }

 private:
  PyObject* object_;
};

// The calling thread's hold on the interpreter lock, which it holds when the
// LockHold is made.  While it exists it is the thread's current hold, the
// one that signal polls (SignalPolls) take back for a moment.
class LockHold {
 public:
  LockHold();
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;
  // Leaves the lock as it is: a destructor must not take it back.
  ~LockHold();

  void release();
  // Takes the lock back.  Under finalisation the interpreter ends the
  // thread here instead of returning.
  void retake();
  // Whether retake() was entered and has not returned: the thread is being
  // ended and must unwind without the lock.
  bool ending() const { return retaking_; }

  static LockHold* current();

 private:
  PyThreadState* state_ = nullptr;
  bool retaking_ = false;
  LockHold* outer_;
};

// Thrown through native code that runs without the lock when a signal
// handler raised; the handler's exception stays set in the thread state.
struct Interrupted {};

// Runs work() with the interpreter lock let go and returns its result once
// the lock is back.  An exception from work() is thrown on with the lock
// held (Interrupted as the handler's Python exception); the unwind of a
// thread being ended passes through untouched.  work() reads nothing that
// Python code can change.
template <typename Work>
auto without_lock(Work&& work) -> decltype(work()) {
  LockHold hold;
  hold.release();
  std::optional<decltype(work())> result;
  std::exception_ptr failure;
  try {
    result.emplace(work());
  } catch (...) {
    if (hold.ending()) throw;
    failure = std::current_exception();
  }
  hold.retake();
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const Interrupted&) {
      throw py::error_already_set();
    }
  }
  return std::move(*result);
}

// The signal polls of one native loop of `elements` elements that runs
// without the lock.  Only the main thread runs signal handlers, so loops of
// other threads, and short ones, get no poll (nullptr).  In the main thread
// a poll takes the lock (to run the signal handlers) only when a signal has
// arrived since the last one: from the first poll to the end of the call,
// every asynchronous signal that has a handler goes first through a relay
// handler of the library's own that marks its arrival, then to that
// handler.  Where that relay does not exist (no POSIX signals), a poll takes
// the lock every 50 ms at most.  Made and destroyed with the lock held, in
// the thread that runs the loop.
class SignalPolls {
 public:
  explicit SignalPolls(int64_t elements);
  SignalPolls(const SignalPolls&) = delete;
  SignalPolls& operator=(const SignalPolls&) = delete;
  ~SignalPolls();
  Poll poll() const { return poll_; }

  bool relay_installed() const { return relay_installed_; }
  void install();

 private:
  Poll poll_ = nullptr;
  bool relay_installed_ = false;
  SignalPolls* outer_;
};

// Lets other threads in during a long loop that holds the lock: step() once
// per item; every PAUSE_INTERVAL items it calls a Python function that does
// nothing, whose start is where the interpreter does its periodic duties:
// hand the lock to a thread that has waited for it (sys.getswitchinterval(),
// 5 ms by default), run signal handlers (main thread), pending calls and
// scheduled garbage collections.  When nobody waits, a pause costs one
// function call.  step() returns false, with the Python exception set, when
// a duty raised (KeyboardInterrupt from a handler).
class Pauses {
 public:
  static constexpr uint32_t PAUSE_INTERVAL = 1024;
  bool step() {
    if (++count_ < PAUSE_INTERVAL) return true;
    count_ = 0;
    return pause();
  }
  static bool pause();
  // Makes the function that pauses call; once, at import, with the lock
  // held.
  static void prepare();

 private:
  uint32_t count_ = 0;
};

}  // namespace tempyx::bindings
