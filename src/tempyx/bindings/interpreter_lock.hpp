#pragma once

// The interpreter lock around the batch entries: letting it go for native
// work and taking it back, letting other threads in during long stretches
// under it, and running signal handlers during long stretches without it.
// The library never installs, wraps or restores a signal handler: signals
// reach whatever handlers the application set, and Python's own handlers
// mark their arrival for PyErr_CheckSignals to run them.
//
// Python 3.12 ends a thread that comes back for the lock after finalisation
// has begun (a daemon thread at exit) with pthread_exit, whose forced unwind
// runs the cleanups of every frame on its way out and aborts the process
// when it meets a destructor or a noexcept frame.  So the lock is only ever
// taken back in ordinary code (LockHold::retake, the interpreter's own
// function calls), never in a destructor; no handler here swallows that
// unwind; and whatever holds a Python reference across such a point lets it
// go only if the thread holds the lock (Owned), leaking it otherwise.

#include <chrono>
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

// The monotonic clock that spaces signal polls and pauses.
using PauseClock = std::chrono::steady_clock;

// The signal polls of one native loop of `elements` elements that runs
// without the lock.  Only the main thread of the main interpreter runs
// signal handlers, so loops of other threads, and loops too short to reach a
// poll (below POLL_INTERVAL elements), get no poll (nullptr).  The loop calls
// the poll every POLL_INTERVAL elements; the poll reads the monotonic clock
// and, once a period has passed since the call began or since its last poll
// that took the lock, takes the lock, runs the signal handlers
// (PyErr_CheckSignals) and lets the lock go again.  The period is PERIOD,
// or WORK_PER_WAIT times the last poll's wait for the lock when that is
// longer (up to LONGEST_PERIOD): a main-thread call beside threads that keep
// the lock busy thus spends at most a fifth of its time waiting for it
// while each wait stays under LONGEST_PERIOD / WORK_PER_WAIT (a switch
// interval, 5 ms, per PERIOD when the machine hands the lock over
// promptly), and a signal handled as Ctrl-C raises within a period of work
// and one wait: PERIOD on a machine that hands the lock over promptly.  Made and destroyed with the
// lock held, in the thread that runs the loop; a signal handler run by a poll may make a call of
// its own, whose polls stand in for these until it returns.
class SignalPolls {
 public:
  static constexpr std::chrono::milliseconds PERIOD{25};
  static constexpr int WORK_PER_WAIT = 4;
  static constexpr std::chrono::milliseconds LONGEST_PERIOD{100};
  explicit SignalPolls(int64_t elements);
  SignalPolls(const SignalPolls&) = delete;
  SignalPolls& operator=(const SignalPolls&) = delete;
  ~SignalPolls();
  Poll poll() const { return poll_; }

  // Whether the period has passed since the call began or since polled().
  bool due() const { return PauseClock::now() - since_ >= period_; }
  // Starts the next period, once a poll that waited `waited` for the lock
  // has let it go again (the wait does not count as work).
  void polled(PauseClock::duration waited);

 private:
  Poll poll_ = nullptr;
  PauseClock::time_point since_;
  PauseClock::duration period_ = PERIOD;
  SignalPolls* outer_;
};

// Lets other threads in during a long loop that holds the lock: step() once
// per item.  Every CLOCK_INTERVAL items it reads the monotonic clock, and
// once PERIOD has passed since the loop began or since its last pause ended
// it pauses: it calls a Python function that does nothing, whose start is
// where the interpreter does its periodic duties: hand the lock to a thread
// that has waited for it (sys.getswitchinterval(), 5 ms by default), run
// signal handlers (main thread), pending calls and scheduled garbage
// collections.  Another thread thus waits at most a switch interval, PERIOD
// and CLOCK_INTERVAL items (and whatever the machine adds, as beside pure
// Python code), however often this thread loses its core meanwhile.
// When nobody waits, a pause costs one function call per PERIOD.  step()
// returns false, with the Python exception set, when a duty raised
// (KeyboardInterrupt from a handler).
class Pauses {
 public:
  static constexpr std::chrono::microseconds PERIOD{1000};
  // Items between two reads of the clock: about 10 us of the cheapest items
  // (a float, 40 ns), under a tenth of PERIOD for the dearest (an array of
  // a matrix, 0.3 us), so that even a clock read by system call (1 us on
  // some virtual machines) costs a few per cent at most.
  static constexpr uint32_t CLOCK_INTERVAL = 256;
  Pauses() : since_(PauseClock::now()) {}
  bool step() {
    if (++count_ < CLOCK_INTERVAL) return true;
    count_ = 0;
    if (PauseClock::now() - since_ < PERIOD) return true;
    const bool ok = pause();
    since_ = PauseClock::now();
    return ok;
  }
  static bool pause();
  // Makes the function that pauses call; once, at import, with the lock
  // held.
  static void prepare();

 private:
  uint32_t count_ = 0;
  PauseClock::time_point since_;
};

}  // namespace tempyx::bindings
