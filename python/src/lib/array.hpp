#pragma once
// NumPy arrays at the module boundary. Parameters declared as arrays of a stated
// element type and dimension take exactly such arrays, in any memory layout.

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "ref.hpp"

namespace quorlane::py {

enum class Element { f64, i64, boolean };

// Makes NumPy's C API usable; done on first use, not at import.
void ensure_numpy();

// A borrowed view of a one- or two-dimensional array. Elements are copied out byte by
// byte: NumPy hands out unaligned arrays too (a buffer read at an odd offset), and
// reading them through a T* would be undefined.
template <class T>
struct ArrayView {
    Ref owner;
    const char* data = nullptr;
    std::size_t rows = 0, cols = 1;
    std::ptrdiff_t row_stride = 0, col_stride = 0;  // in bytes

    std::size_t size() const { return rows; }
    T operator[](std::size_t i) const { return load(data + std::ptrdiff_t(i) * row_stride); }
    T at(std::size_t r, std::size_t c) const {
        return load(data + std::ptrdiff_t(r) * row_stride + std::ptrdiff_t(c) * col_stride);
    }

private:
    static T load(const char* p) {
        if constexpr (std::is_same_v<T, bool>) {
            // A byte other than 0 or 1 (a uint8 array viewed as bool) counts as true
            // rather than making an invalid bool.
            unsigned char byte;
            std::memcpy(&byte, p, 1);
            return byte != 0;
        }
        T value;
        std::memcpy(&value, p, sizeof(T));
        return value;
    }
};

// Raises TypeError (conversion form) unless o is an array of that element type and
// number of dimensions, in native byte order.
ArrayView<double> f64_array(PyObject* o, int ndim);
ArrayView<std::int64_t> i64_array(PyObject* o, int ndim);
ArrayView<bool> bool_array(PyObject* o, int ndim);
// The same test without raising: a float64 array of `ndim` dimensions, native byte order.
bool is_f64_array(PyObject* o, int ndim);
// Whether the buffer of a NumPy array may be written.
bool is_writeable(PyObject* array);

// NumPy's own conversion of any array-like value to a float64 array, casting other
// numeric types (a float64 array comes back as it is); its errors pass unchanged.
// `shape` receives the array's shape.
Ref as_f64_array(PyObject* o, std::vector<std::size_t>& shape);
// A view of such an array of one or two dimensions.
ArrayView<double> f64_view(PyObject* array);

// New C-ordered arrays; the returned pointer writes into the array's buffer.
Ref new_f64_array(std::size_t n, double** data);
Ref new_f64_array_2d(std::size_t rows, std::size_t cols, double** data);
Ref new_i64_array(std::size_t n, std::int64_t** data);
Ref new_i64_array_2d(std::size_t rows, std::size_t cols, std::int64_t** data);
Ref new_bool_array(std::size_t n, bool** data);
Ref new_bool_array_2d(std::size_t rows, std::size_t cols, bool** data);
Ref to_array(std::span<const double> values);

// The data of `o` when it can take rows × cols elements in place: a NumPy array (or
// subclass) of two dimensions and that shape, whose element type is equivalent to
// `element` in native byte order, writeable, aligned and C-contiguous. Null for any
// other object; never raises.
void* writable_rows(PyObject* o, Element element, std::size_t rows, std::size_t cols);

}  // namespace quorlane::py
