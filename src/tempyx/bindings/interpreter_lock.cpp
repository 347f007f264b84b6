#include "tempyx/bindings/interpreter_lock.hpp"

#include <atomic>
#include <chrono>
#include <type_traits>

#include "tempyx/platform/thread_exit.hpp"

// The signal relay needs POSIX sigaction; a build may leave it out
// (-DTEMPYX_SIGNAL_RELAY=0) to exercise the fallback.
#if !defined(TEMPYX_SIGNAL_RELAY)
#if defined(__unix__) || defined(__APPLE__)
#define TEMPYX_SIGNAL_RELAY 1
#else
#define TEMPYX_SIGNAL_RELAY 0
#endif
#endif
#if TEMPYX_SIGNAL_RELAY
#include <signal.h>
#endif

namespace tempyx::bindings {

namespace {

thread_local LockHold* current_hold = nullptr;

// Runs call(), which makes only calls of the interpreter's C API and holds
// nothing that needs freeing, where a thread that the interpreter ends
// inside stops for good (platform::call_or_park).
template <typename Call>
void handed_over(Call&& call) {
  platform::call_or_park([](void* c) { (*static_cast<std::remove_reference_t<Call>*>(c))(); },
                         &call);
}

// Whether Python runs signal handlers in this thread: only in the main
// thread does PyErr_CheckSignals run them, so only there can a poll raise.
// When threading is not imported or its answer is not an int, the answer is
// yes (poll as always).  threading.main_thread() and its ident are Python
// code.  Called with the lock held.
bool signals_handled_here() {
  PyObject* threading = PyImport_GetModule(py::str("threading").ptr());
  if (threading == nullptr) {
    PyErr_Clear();
    return true;
  }
  const Owned module(threading);
  PyObject* ident = nullptr;
  handed_over([threading, &ident] {
    PyObject* main = PyObject_CallMethod(threading, "main_thread", nullptr);
    if (main == nullptr) return;
    ident = PyObject_GetAttrString(main, "ident");
    Py_DECREF(main);
  });
  const Owned held(ident);
  if (ident == nullptr || !PyLong_CheckExact(ident)) {
    PyErr_Clear();
    return true;
  }
  const unsigned long main = PyLong_AsUnsignedLong(ident);
  if (PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    return true;
  }
  return main == PyThread_get_thread_ident();
}

#if TEMPYX_SIGNAL_RELAY
// The relay of asynchronous signals: while a main-thread loop runs without
// the lock, each signal that has a handler (Python's, for the signals a
// script handles) goes first through relay_signal, which marks its arrival
// and calls that handler as the kernel would have.  Installed (at a loop's
// first poll) and removed (at its end) by the main thread only; nested loops
// (a signal handler that runs a batch) share the outermost installation.
// The saved handlers are never cleared, so that a relay still running in
// another thread, or reached through a handler that saved it meanwhile,
// always finds the handler it stands for.
std::atomic<bool> signal_arrived{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read inside a signal handler");
struct sigaction relayed_handlers[NSIG];
bool relayed[NSIG];
int relay_depth = 0;

extern "C" void relay_signal(int number, siginfo_t* info, void* context) {
  signal_arrived.store(true, std::memory_order_relaxed);
  const struct sigaction& handler = relayed_handlers[number];
  if ((handler.sa_flags & SA_SIGINFO) != 0) {
    handler.sa_sigaction(number, info, context);
  } else {
    handler.sa_handler(number);
  }
}

bool is_relay(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &relay_signal;
}

// Signals raised by the faulting instruction itself, which no poll serves.
bool synchronous(int number) {
  return number == SIGSEGV || number == SIGBUS || number == SIGFPE || number == SIGILL ||
         number == SIGTRAP || number == SIGSYS || number == SIGABRT;
}

void install_relay() {
  if (relay_depth++ > 0) return;
  for (int number = 1; number < NSIG; ++number) {
    if (synchronous(number)) continue;
    struct sigaction handler;
    if (sigaction(number, nullptr, &handler) != 0 || is_relay(handler)) continue;
    const bool has_function = (handler.sa_flags & SA_SIGINFO) != 0 ||
                              (handler.sa_handler != SIG_DFL && handler.sa_handler != SIG_IGN);
    if (!has_function) continue;
    relayed_handlers[number] = handler;
    struct sigaction relay = handler;
    relay.sa_flags |= SA_SIGINFO;
    relay.sa_sigaction = &relay_signal;
    relayed[number] = sigaction(number, &relay, nullptr) == 0;
  }
}

// Puts back each relayed handler that is still relayed (a script's handler
// may have installed another one meanwhile, which stays).
void remove_relay() {
  if (--relay_depth > 0) return;
  for (int number = 1; number < NSIG; ++number) {
    if (!relayed[number]) continue;
    relayed[number] = false;
    struct sigaction handler;
    if (sigaction(number, nullptr, &handler) == 0 && is_relay(handler)) {
      sigaction(number, &relayed_handlers[number], nullptr);
    }
  }
}

bool signal_may_have_arrived() { return signal_arrived.exchange(false, std::memory_order_relaxed); }
#else
void install_relay() {}
void remove_relay() {}

// Without the relay, a poll takes the lock every FALLBACK_POLL_PERIOD at
// most: each such poll may wait a switch interval (5 ms) for threads that
// keep the lock busy, a tenth of the period at most, and Ctrl-C is seen
// within the period.
constexpr std::chrono::milliseconds FALLBACK_POLL_PERIOD{50};
thread_local std::chrono::steady_clock::time_point last_poll{};

bool signal_may_have_arrived() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_poll < FALLBACK_POLL_PERIOD) return false;
  last_poll = now;
  return true;
}
#endif

// The polls of the innermost main-thread call in this thread (a signal
// handler run by a poll may make a call of its own).
thread_local SignalPolls* current_polls = nullptr;

// The poll of a main-thread loop without the lock: the signal handlers run
// with the lock taken back for that moment, if a signal may have arrived.
// The relay is installed at the call's first poll (so that short calls pay
// nothing for it), which therefore takes the lock: a signal may have
// arrived before it.
void poll_signals() {
  if (!current_polls->relay_installed()) {
    current_polls->install();
  } else if (!signal_may_have_arrived()) {
    return;
  }
  LockHold& hold = *LockHold::current();
  hold.retake();
  const int raised = PyErr_CheckSignals();
  hold.release();
  if (raised != 0) throw Interrupted{};
}

// A Python function that does nothing (Pauses), made at import.
PyObject* nothing = nullptr;

}  // namespace

LockHold::LockHold() : outer_(current_hold) { current_hold = this; }

LockHold::~LockHold() { current_hold = outer_; }

void LockHold::release() { state_ = PyEval_SaveThread(); }

void LockHold::retake() {
  PyThreadState* state = state_;
  handed_over([state] { PyEval_RestoreThread(state); });
  state_ = nullptr;
}

LockHold* LockHold::current() { return current_hold; }

SignalPolls::SignalPolls(int64_t elements) : outer_(current_polls) {
  if (elements < POLL_INTERVAL || !signals_handled_here()) return;
  poll_ = &poll_signals;
  current_polls = this;
}

SignalPolls::~SignalPolls() {
  if (relay_installed_) remove_relay();
  if (poll_ != nullptr) current_polls = outer_;
}

void SignalPolls::install() {
  install_relay();
  relay_installed_ = true;
}

void Pauses::prepare() {
  if (nothing != nullptr) return;
  const Owned code(Py_CompileString("lambda: None", "<tempyx pause>", Py_eval_input));
  if (code.get() == nullptr) throw py::error_already_set();
  const Owned globals(PyDict_New());
  if (globals.get() == nullptr ||
      PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins()) != 0) {
    throw py::error_already_set();
  }
  nothing = PyEval_EvalCode(code.get(), globals.get(), globals.get());
  if (nothing == nullptr) throw py::error_already_set();
}

PyObject* import_module(const char* name) {
  PyObject* module = nullptr;
  handed_over([name, &module] { module = PyImport_ImportModule(name); });
  return module;
}

PyObject* sequence_item(PyObject* sequence, Py_ssize_t i) {
  if (PyList_CheckExact(sequence) || PyTuple_CheckExact(sequence)) {
    return PySequence_GetItem(sequence, i);
  }
  PyObject* item = nullptr;
  handed_over([sequence, i, &item] { item = PySequence_GetItem(sequence, i); });
  return item;
}

bool Pauses::pause() {
  // The call is where the interpreter may hand the lock over, and so where
  // it may end the thread (under finalisation).
  PyObject* result = nullptr;
  handed_over([&result] { result = PyObject_CallNoArgs(nothing); });
  if (result == nullptr) return false;
  Py_DECREF(result);
  return true;
}

}  // namespace tempyx::bindings
