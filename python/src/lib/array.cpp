// Checks NumPy arrays that arrive from Python, exposes them as typed strided views, and allocates
// arrays for results. The typed accessors go through view and the typed allocators through
// new_array, so both share one mapping from Element to NumPy type numbers. NumPy's C API is a
// table of function pointers filled at run time, so ensure_numpy has to succeed before the first
// call through it. Failures leave as C++ exceptions, while the probing functions answer false or
// null for an object that doesn't fit.
#define PY_ARRAY_UNIQUE_SYMBOL quorlane_ARRAY_API
#include "array.hpp"

#include <numpy/arrayobject.h>

#include <cstring>

#include <fmt/format.h>

#include "convert.hpp"
#include "errors.hpp"

namespace quorlane::py {
namespace {

bool numpy_ready = false;

const char* element_name(Element e) {
    switch (e) {
    case Element::f64: return "float64";
    case Element::i64: return "int64";
    case Element::boolean: return "bool";
    }
    return "?";
}

int type_number(Element e) {
    switch (e) {
    case Element::f64: return NPY_FLOAT64;
    case Element::i64: return NPY_INT64;
    case Element::boolean: return NPY_BOOL;
    }
    return -1;
}

// Tests the object, then describes its buffer without copying elements. The type number must match
// exactly; nothing is cast here.
template <class T>
ArrayView<T> view(PyObject* o, int ndim, Element element) {
    ensure_numpy();
    // raise_wrong_type doesn't return, so the code after each refuse() may rely on the test before
    // it.
    auto refuse = [&]() {
        std::string expected = fmt::format("ndarray[{}, ndim={}]", element_name(element), ndim);
        raise_wrong_type(o, expected.c_str());
    };
    if (!PyArray_Check(o)) refuse();
    auto* array = reinterpret_cast<PyArrayObject*>(o);
    if (PyArray_NDIM(array) != ndim || PyArray_TYPE(array) != type_number(element) || !PyArray_ISNOTSWAPPED(array))
        refuse();
    ArrayView<T> v;
    // data points into the array's own buffer, so the view carries a reference to the array with
    // it.
    v.owner = Ref::borrow(o);
    v.data = static_cast<const char*>(PyArray_DATA(array));
    v.rows = static_cast<std::size_t>(PyArray_DIM(array, 0));
    // Strides are signed: for a reversed float64 array of 4 elements data points at the last one
    // and the stride is -8, so index 3 reads 24 bytes before data.
    v.row_stride = PyArray_STRIDE(array, 0);
    // With one dimension cols stays 1 and col_stride 0, so at(r, 0) reads the same element as [r].
    if (ndim == 2) {
        v.cols = static_cast<std::size_t>(PyArray_DIM(array, 1));
        v.col_stride = PyArray_STRIDE(array, 1);
    }
    return v;
}

}  // namespace

Ref as_f64_array(PyObject* o, std::vector<std::size_t>& shape) {
    ensure_numpy();
    // Native byte order is requested because view refuses swapped arrays. Alignment and contiguity
    // are not, since ArrayView steps by strides and copies each element out.
    Ref array = Ref::steal(check(PyArray_FROM_OTF(o, NPY_FLOAT64, NPY_ARRAY_NOTSWAPPED)));
    auto* a = reinterpret_cast<PyArrayObject*>(array.get());
    // The caller's vector may hold an earlier shape. A scalar becomes a zero-dimensional array and
    // leaves it empty.
    shape.clear();
    for (int d = 0; d < PyArray_NDIM(a); ++d) shape.push_back(static_cast<std::size_t>(PyArray_DIM(a, d)));
    return array;
}

// The cast is unchecked and view reads dimension 0 unconditionally, so the argument must already
// be a NumPy array with at least one dimension, such as a result of as_f64_array whose shape was
// looked at.
ArrayView<double> f64_view(PyObject* array) {
    return view<double>(array, PyArray_NDIM(reinterpret_cast<PyArrayObject*>(array)), Element::f64);
}

namespace {

// NumPy reads just the first ndim entries of dims, so the one-dimensional callers' cols of 1 has
// no effect. The elements start uninitialised: the caller must fill them all before Python sees
// the array.
Ref new_array(int ndim, std::size_t rows, std::size_t cols, Element element, void** data) {
    ensure_numpy();
    npy_intp dims[2] = {static_cast<npy_intp>(rows), static_cast<npy_intp>(cols)};
    PyObject* o = check(PyArray_SimpleNew(ndim, dims, type_number(element)));
    *data = PyArray_DATA(reinterpret_cast<PyArrayObject*>(o));
    return Ref::steal(o);
}

}  // namespace

void ensure_numpy() {
    if (numpy_ready) return;
    if (PyArray_ImportNumPyAPI() < 0) throw PythonError{};
    // Set only after a successful import, so a failed one is tried again at the next call.
    numpy_ready = true;
}

ArrayView<double> f64_array(PyObject* o, int ndim) { return view<double>(o, ndim, Element::f64); }
ArrayView<std::int64_t> i64_array(PyObject* o, int ndim) { return view<std::int64_t>(o, ndim, Element::i64); }
ArrayView<bool> bool_array(PyObject* o, int ndim) { return view<bool>(o, ndim, Element::boolean); }

Ref new_f64_array(std::size_t n, double** data) {
    return new_array(1, n, 1, Element::f64, reinterpret_cast<void**>(data));
}
Ref new_f64_array_2d(std::size_t rows, std::size_t cols, double** data) {
    return new_array(2, rows, cols, Element::f64, reinterpret_cast<void**>(data));
}
Ref new_i64_array(std::size_t n, std::int64_t** data) {
    return new_array(1, n, 1, Element::i64, reinterpret_cast<void**>(data));
}
Ref new_i64_array_2d(std::size_t rows, std::size_t cols, std::int64_t** data) {
    return new_array(2, rows, cols, Element::i64, reinterpret_cast<void**>(data));
}
Ref new_bool_array(std::size_t n, bool** data) {
    return new_array(1, n, 1, Element::boolean, reinterpret_cast<void**>(data));
}
Ref new_bool_array_2d(std::size_t rows, std::size_t cols, bool** data) {
    return new_array(2, rows, cols, Element::boolean, reinterpret_cast<void**>(data));
}

Ref to_array(std::span<const double> values) {
    double* data = nullptr;
    Ref out = new_f64_array(values.size(), &data);
    // An empty span may have a null pointer, which memcpy must not receive even for zero bytes.
    // The new array is contiguous, so one copy is enough: 3 values are 24 bytes.
    if (!values.empty()) std::memcpy(data, values.data(), values.size() * sizeof(double));
    return out;
}

bool is_f64_array(PyObject* o, int ndim) {
    ensure_numpy();
    if (!PyArray_Check(o)) return false;
    auto* array = reinterpret_cast<PyArrayObject*>(o);
    return PyArray_NDIM(array) == ndim && PyArray_TYPE(array) == NPY_FLOAT64 && PyArray_ISNOTSWAPPED(array);
}

bool is_writeable(PyObject* array) {
    ensure_numpy();
    return PyArray_Check(array) && PyArray_ISWRITEABLE(reinterpret_cast<PyArrayObject*>(array));
}

void* writable_rows(PyObject* o, Element element, std::size_t rows, std::size_t cols) {
    ensure_numpy();
    if (!PyArray_Check(o)) return nullptr;
    auto* array = reinterpret_cast<PyArrayObject*>(o);
    if (PyArray_NDIM(array) != 2) return nullptr;
    // This returns a new reference, released below on both outcomes. Equivalence is wider than
    // view's equal type numbers: it also accepts a distinct C integer type of the same size and
    // kind.
    PyArray_Descr* wanted = PyArray_DescrFromType(type_number(element));
    const bool equivalent = wanted != nullptr && PyArray_EquivTypes(PyArray_DESCR(array), wanted);
    Py_XDECREF(reinterpret_cast<PyObject*>(wanted));
    if (!equivalent) return nullptr;
    if (static_cast<std::size_t>(PyArray_DIM(array, 0)) != rows ||
        static_cast<std::size_t>(PyArray_DIM(array, 1)) != cols)
        return nullptr;
    // The caller gets a bare pointer without strides, so element (r, c) must lie at r * cols + c:
    // with 3 columns, (2, 1) is element 7.
    if (!PyArray_ISWRITEABLE(array) || !PyArray_ISALIGNED(array) || !PyArray_IS_C_CONTIGUOUS(array)) return nullptr;
    return PyArray_DATA(array);
}

}  // namespace quorlane::py
