#include "tempyx/bindings/result_lists.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "tempyx/bindings/numpy_api.hpp"
#include "tempyx/platform/memory.hpp"
#include "tempyx/time/sequences.hpp"
#include "tempyx/time/storage.hpp"

namespace tempyx::bindings {

namespace {

// The records are read one field per 176 bytes, which the CPU's prefetcher
// does not run ahead of while each float is allocated; the field
// FIELD_PREFETCH records ahead is requested before each float is made.
constexpr size_t FIELD_PREFETCH = 16;

// A list's item storage worth faulting in ahead, outside the lock: 1 MiB
// (131072 items) and more.
constexpr size_t PREFAULT_THRESHOLD = size_t{1} << 20;

// A new float object, as PyFloat_FromDouble makes it once Python's small
// list of free floats is used up (as it is after its first 100 floats):
// the object allocator's memory, initialised by PyObject_Init.  Skipping
// that list's look-up shortens the loop that holds the interpreter lock.
// Null with MemoryError set when memory runs out.
PyObject* new_float(double value) {
  void* memory = PyObject_Malloc(sizeof(PyFloatObject));
  if (memory == nullptr) return PyErr_NoMemory();
  PyObject* object = PyObject_Init(static_cast<PyObject*>(memory), &PyFloat_Type);
  reinterpret_cast<PyFloatObject*>(object)->ob_fval = value;
  return object;
}

// Heap copies of up to MATRIX_BLOCK consecutive matrices of a batch in one
// allocation: a header, then the matrices, column-major, 9 doubles each.
// Each array's capsule holds one of them; the block is freed when the last
// is released, so a matrix kept alone keeps at most one block (4.6 KB) alive.
// Blocks are only released with the interpreter lock held (by a capsule's
// destructor or by the batch that built them), or by a batch whose thread
// is being ended and whose arrays nobody else can reach, so the count needs
// no atomics.
constexpr size_t MATRIX_BLOCK = 64;
constexpr size_t MATRIX_DOUBLES = 9;

struct MatrixBlock {
  size_t live;  // matrices of the block still held

  double* matrix(size_t k) { return reinterpret_cast<double*>(this + 1) + k * MATRIX_DOUBLES; }

  // A block for count matrices, each held once.  Throws std::bad_alloc.
  static MatrixBlock* allocate(size_t count) {
    void* memory = std::malloc(sizeof(MatrixBlock) + count * MATRIX_DOUBLES * sizeof(double));
    if (memory == nullptr) throw std::bad_alloc();
    return new (memory) MatrixBlock{count};
  }

  // Lets go of `count` of the block's matrices, freeing it after the last.
  static void release(MatrixBlock* block, size_t count) {
    block->live -= count;
    if (block->live == 0) std::free(block);
  }
};
static_assert(sizeof(MatrixBlock) % alignof(double) == 0, "matrices follow the header");

void release_capsule_matrix(PyObject* capsule) {
  MatrixBlock::release(static_cast<MatrixBlock*>(PyCapsule_GetPointer(capsule, nullptr)), 1);
}

// The blocks of one batch, in element order; matrices 0 .. handed_on - 1
// are held by capsules, the holder releases the rest.
struct MatrixCopies {
  std::vector<MatrixBlock*> blocks;
  size_t size = 0;  // matrices in all blocks
  size_t handed_on = 0;
  MatrixCopies() = default;
  MatrixCopies(const MatrixCopies&) = delete;
  MatrixCopies& operator=(const MatrixCopies&) = delete;
  ~MatrixCopies() {
    for (size_t b = 0; b < blocks.size(); ++b) {
      const size_t first = b * MATRIX_BLOCK;
      const size_t count = std::min(MATRIX_BLOCK, size - first);
      const size_t handed = handed_on > first ? std::min(handed_on - first, count) : 0;
      if (handed < count) MatrixBlock::release(blocks[b], count - handed);
    }
  }
};

// One matrix of a block as a new float64 NumPy array, the same array
// pybind11's Eigen conversion of a returned matrix makes: the data owned by
// a capsule set as the array's base (the capsule holds the block), shape
// (3, 3), strides (8, 24) (column-major), writeable, not owning its data.
// Built directly, without that conversion's temporary empty array and shape
// vectors.  The capsule takes over the block's hold on the matrix, also
// when it fails.  double_type is NumPy's float64 descriptor; each array
// takes a reference.  api is NumPy's C API.  Null with the Python
// exception set on failure.
PyObject* matrix_to_array(const NumpyApi& api, MatrixBlock* block, double* data,
                          PyObject* double_type) {
  PyObject* base = PyCapsule_New(block, nullptr, &release_capsule_matrix);
  if (base == nullptr) {
    MatrixBlock::release(block, 1);
    return nullptr;
  }
  Py_intptr_t shape[2] = {3, 3};
  Py_intptr_t strides[2] = {sizeof(double), 3 * sizeof(double)};
  Py_INCREF(double_type);
  PyObject* array = api.new_from_descr(api.array_type, double_type, 2, shape, strides, data,
                                       NPY_F_CONTIGUOUS | NPY_WRITEABLE, nullptr);
  if (array == nullptr) {
    Py_DECREF(base);
    return nullptr;
  }
  if (api.set_base_object(array, base) != 0) {  // steals base, also on failure
    Py_DECREF(array);
    return nullptr;
  }
  return array;
}

// Every matrix of records[0 .. n - 1] into its heap copy, calling poll (when
// not null) every POLL_INTERVAL elements.  Runs without the lock.
void compute_all(const DateTime* records, size_t n, FrameMethod method, Poll poll,
                 MatrixCopies& matrices) {
  matrices.blocks.reserve((n + MATRIX_BLOCK - 1) / MATRIX_BLOCK);
  constexpr size_t GROUP = 4;
  Eigen::Matrix3d group[GROUP];
  for (size_t begin = 0; begin < n; begin += GROUP) {
    const size_t count = std::min(GROUP, n - begin);
    tempyx::matrices_of(method, records + begin, count, group);
    for (size_t i = begin; i < begin + count; ++i) {
      const size_t k = i % MATRIX_BLOCK;
      if (k == 0) {
        matrices.blocks.push_back(MatrixBlock::allocate(std::min(MATRIX_BLOCK, n - i)));
        matrices.size = i + matrices.blocks.back()->live;
      }
      Eigen::Map<Eigen::Matrix3d>(matrices.blocks.back()->matrix(k)) = group[i - begin];
      if (poll != nullptr && i % POLL_INTERVAL == POLL_INTERVAL - 1) poll();
    }
  }
}

}  // namespace

PyObject* matrix_array(const Eigen::Matrix3d& matrix) {
  const NumpyApi& api = numpy_api();
  const Owned double_type(api.descr_from_type(NPY_FLOAT64));
  if (double_type.get() == nullptr) throw py::error_already_set();
  MatrixBlock* block = nullptr;
  try {
    block = MatrixBlock::allocate(1);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    throw py::error_already_set();
  }
  Eigen::Map<Eigen::Matrix3d>(block->matrix(0)) = matrix;
  PyObject* array = matrix_to_array(api, block, block->matrix(0), double_type.get());
  if (array == nullptr) throw py::error_already_set();
  return array;
}

ListBuilder::ListBuilder(size_t n) : list_(PyList_New(static_cast<Py_ssize_t>(n))) {
  if (list_.get() == nullptr) throw py::error_already_set();
  PyObject_GC_UnTrack(list_.get());
}

py::object ListBuilder::finish() {
  PyObject_GC_Track(list_.get());
  return py::reinterpret_steal<py::object>(list_.release());
}

void ListBuilder::fail() {
  // The failure's exception is put aside while the items are freed, since
  // a pause runs Python code; an exception a pause raises (a second Ctrl-C)
  // takes its place, with the first as its context.
  PyObject* error = PyErr_GetRaisedException();
  PyObject** slots = items();
  Pauses pauses;
  while (filled_ > 0) {
    --filled_;
    Py_XDECREF(std::exchange(slots[filled_], nullptr));
    if (!pauses.step()) {
      PyObject* later = PyErr_GetRaisedException();
      PyException_SetContext(later, error);  // steals error
      error = later;
    }
  }
  PyErr_SetRaisedException(error);
  throw py::error_already_set();
}

py::typing::List<double> field_list(const DateTimeArray& array, Field field) {
  const auto n = static_cast<size_t>(array.size());
  ListBuilder values(n);
  const size_t item_bytes = n * sizeof(PyObject*);
  if (item_bytes >= PREFAULT_THRESHOLD) {
    // The item storage's page faults are taken here rather than while the
    // floats are made under the lock.
    PyObject** items = values.items();
    without_lock([items, item_bytes] {
      tempyx::prefault_for_writing(items, item_bytes);
      return true;
    });
  }
  const DateTime* records = array.datetimes.data();
  Pauses pauses;
  for (size_t i = 0; i < n; ++i) {
    if (i + FIELD_PREFETCH < n)
      tempyx::platform::prefetch_for_read(&(records[i + FIELD_PREFETCH].*field));
    PyObject* value = new_float(records[i].*field);
    if (value == nullptr) values.fail();
    values.set(i, value);
    if (!pauses.step()) values.fail();
  }
  return py::reinterpret_steal<py::typing::List<double>>(values.finish().release());
}

// The matrices are computed into their heap copies with the interpreter lock
// released (the array never changes after construction), then wrapped in
// arrays with it held.  NumPy is imported (by the first matrix of the
// process, through numpy_api, where a thread the interpreter ends inside the
// import stops) before any result object exists, so Python code that runs
// during that import finds nothing half-built.
py::typing::List<Eigen::Matrix3d> matrix_list(const DateTimeArray& array, FrameMethod method) {
  const auto n = static_cast<size_t>(array.size());
  if (n == 0) return py::typing::List<Eigen::Matrix3d>(0);  // NumPy stays unimported
  const NumpyApi& api = numpy_api();
  const Owned double_type(api.descr_from_type(NPY_FLOAT64));
  if (double_type.get() == nullptr) throw py::error_already_set();
  MatrixCopies matrices;
  {
    SignalPolls polls(static_cast<int64_t>(n));
    const Poll poll = polls.poll();
    const DateTime* records = array.datetimes.data();
    without_lock([records, n, method, poll, &matrices] {
      compute_all(records, n, method, poll, matrices);
      return true;
    });
  }
  ListBuilder arrays(n);
  Pauses pauses;
  for (size_t i = 0; i < n; ++i) {
    MatrixBlock* block = matrices.blocks[i / MATRIX_BLOCK];
    matrices.handed_on = i + 1;
    PyObject* matrix =
        matrix_to_array(api, block, block->matrix(i % MATRIX_BLOCK), double_type.get());
    if (matrix == nullptr) arrays.fail();
    arrays.set(i, matrix);
    if (!pauses.step()) arrays.fail();
  }
  return py::reinterpret_steal<py::typing::List<Eigen::Matrix3d>>(arrays.finish().release());
}

}  // namespace tempyx::bindings
