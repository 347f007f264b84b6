#include "tempyx/bindings/interpreter_lock.hpp"

#include <algorithm>

#if PY_VERSION_HEX >= 0x030D0000
// CPython's own test of whether this thread runs signal handlers: declared
// in the public intrcheck.h up to 3.12, exported but declared only in the
// internal headers from 3.13.
extern "C" PyAPI_FUNC(int) _PyOS_IsMainThread(void);
#endif

namespace tempyx::bindings {

namespace {

thread_local LockHold* current_hold = nullptr;

// Whether Python runs signal handlers in this thread: the main thread of the
// main interpreter (the thread that started Python, or that forked this
// process), the only one where PyErr_CheckSignals runs them.  Asks the
// interpreter itself, which runs no Python code and cannot fail, so no
// exception (a KeyboardInterrupt from a handler) can arise here to be lost.
// Called with the lock held.
bool signals_handled_here() { return _PyOS_IsMainThread() != 0; }

// The polls of the innermost main-thread call in this thread (a signal
// handler run by a poll may make a call of its own).
thread_local SignalPolls* current_polls = nullptr;

// The poll of a main-thread loop without the lock: once a period of work
// has passed, the signal handlers run with the lock taken back for that
// moment.
void poll_signals() {
  SignalPolls& polls = *current_polls;
  if (!polls.due()) return;
  LockHold& hold = *LockHold::current();
  const PauseClock::time_point asked = PauseClock::now();
  hold.retake();
  const PauseClock::duration waited = PauseClock::now() - asked;
  const int raised = PyErr_CheckSignals();
  hold.release();
  polls.polled(waited);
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

SignalPolls::SignalPolls(int64_t elements) : since_(PauseClock::now()), outer_(current_polls) {
  if (elements < POLL_INTERVAL || !signals_handled_here()) return;
  poll_ = &poll_signals;
  current_polls = this;
}

SignalPolls::~SignalPolls() {
  if (poll_ != nullptr) current_polls = outer_;
}

void SignalPolls::polled(PauseClock::duration waited) {
  since_ = PauseClock::now();
  const PauseClock::duration shortest = PERIOD;
  const PauseClock::duration longest = LONGEST_PERIOD;
  period_ = std::clamp(WORK_PER_WAIT * waited, shortest, longest);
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
