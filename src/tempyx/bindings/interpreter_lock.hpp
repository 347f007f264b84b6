#pragma once

// The interpreter lock around the batch entries: letting it go for native
// work and taking it back, letting other threads in during long stretches
// under it, and running signal handlers during long stretches without it.
// The library never installs, wraps or restores a signal handler: signals
// reach whatever handlers the application set, and Python's own handlers
// mark their arrival for PyErr_CheckSignals to run them.
//
// Python 3.12 and 3.13 end a thread that comes back for the lock after
// finalisation has begun (a daemon thread at exit) with pthread_exit.  Every
// place where the library hands the thread to the interpreter for that
// (taking the lock back, the function call of a pause, an import, an item
// that Python code reads, the conversion of an argument to a NumPy array)
// goes through platform::call_or_park: a thread
// ended there stops for good instead of being unwound through the
// library's frames, so the exit rests on no C++ runtime's handling of that
// unwind (glibc's forced unwind through libgcc_s, which a libc++ build's
// personality routine cannot follow).  For an unwind that still comes from
// elsewhere (pybind11's own conversions, which may run Python code), the
// lock is only ever taken back in ordinary code, never in a destructor; no
// handler here swallows an unwind; and whatever holds a Python reference
// lets it go only if the thread holds the lock (Owned), leaking it
// otherwise.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

#include "tempyx/bindings/python.hpp"
#include "tempyx/platform/thread_exit.hpp"
#include "tempyx/time/sequences.hpp"

namespace tempyx::bindings {

namespace py = pybind11;

// The calling thread's state if it holds the interpreter lock (it is then
// the thread's current state), null otherwise.  Read from the thread's own
// state, which the interpreter sets only once the lock is taken: unlike
// PyGILState_Check, which answers yes for every thread once a
// sub-interpreter has existed.
inline PyThreadState* thread_state_if_holding() {
#if PY_VERSION_HEX >= 0x030D0000
  return PyThreadState_GetUnchecked();
#else
  return _PyThreadState_UncheckedGet();
#endif
}

// A new reference, made with the interpreter lock held, released with the
// holder if the thread holds the lock again at that moment under the same
// thread state; a thread that the interpreter ends while it waits for the
// lock leaks the reference instead.
class Owned {
 public:
  explicit Owned(PyObject* object) : object_(object), owner_(thread_state_if_holding()) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (object_ != nullptr && owner_ != nullptr && thread_state_if_holding() == owner_) {
      Py_DECREF(object_);
    }
  }
  PyObject* get() const { return object_; }
  // Hands the reference on; the holder is left empty.
  PyObject* release() { return std::exchange(object_, nullptr); }

 private:
  PyObject* object_;
  PyThreadState* owner_;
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
  // Takes the lock back.  A thread that the interpreter ends here (under
  // finalisation) never returns: it stops inside, without the lock
  // (platform::call_or_park).
  void retake();

  static LockHold* current();

 private:
  PyThreadState* state_ = nullptr;
  LockHold* outer_;
};

// Runs call(), which makes only calls of the interpreter's C API (or of
// NumPy's: any of which may run Python code, or let the lock go and take it
// back, as NumPy's copies of more than a few hundred elements do) and holds
// nothing that needs freeing, where a thread that the interpreter ends inside
// stops for good (platform::call_or_park).  Called with the lock held.
template <typename Call>
void handed_over(Call&& call) {
  platform::call_or_park([](void* c) { (*static_cast<std::remove_reference_t<Call>*>(c))(); },
                         &call);
}

// The module `name`, imported as by an import statement: a new reference,
// or null with the Python exception set.  An import runs Python code, where
// the interpreter may hand the lock over and so end the thread; a thread
// ended there stops inside (platform::call_or_park).  Called with the lock
// held.
PyObject* import_module(const char* name);

// Item i of a sequence (PySequence_GetItem): a new reference, or null with
// the Python exception set.  A sequence other than a list or a tuple may
// run Python code (its __getitem__), where the interpreter may end the
// thread; such a thread stops inside (platform::call_or_park).  Called with
// the lock held.
PyObject* sequence_item(PyObject* sequence, Py_ssize_t i);

// Thrown through native code that runs without the lock when a signal
// handler raised; the handler's exception stays set in the thread state.
struct Interrupted {};

// Runs work() with the interpreter lock let go and returns its result once
// the lock is back.  An exception from work() is thrown on with the lock
// held (Interrupted as the handler's Python exception).  work() reads
// nothing that Python code can change.
template <typename Work>
auto without_lock(Work&& work) -> decltype(work()) {
  LockHold hold;
  hold.release();
  std::optional<decltype(work())> result;
  std::exception_ptr failure;
  try {
    result.emplace(work());
#if defined(__GLIBCXX__)
  } catch (abi::__forced_unwind&) {  // a thread being ended elsewhere: on its way
    throw;
#endif
  } catch (...) {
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
