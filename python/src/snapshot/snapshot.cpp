// The Snapshot class: a generation's individuals handed to the observers. Its three
// methods make new objects at every call; the snapshot itself never changes.

#include <Python.h>

#include <cstring>
#include <limits>

#include "genes/genome_arrays.hpp"
#include "genes/shape_error.hpp"
#include "lib/array.hpp"
#include "lib/class_type.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "snapshot/snapshot_data.hpp"

namespace quorlane::py::snapshot {
namespace {

// rows × columns values in a list of `count`: the misfit, if any.
std::optional<genes::ShapeMismatch> misfit(std::size_t count, std::size_t rows, std::size_t columns) {
    // Overflow must be ruled out first, as the two comparisons below multiply rows by columns and
    // a wrapped product could match `count` by chance. The test for zero columns keeps the
    // division defined.
    if (columns != 0 && rows > std::numeric_limits<std::size_t>::max() / columns) return genes::ShapeMismatch::overflow;
    // For 3 rows of 4 columns the product is 12: a count of 13 is too_many, 11 is too_few, and 12
    // falls through to no misfit.
    if (count > rows * columns) return genes::ShapeMismatch::too_many;
    if (count < rows * columns) return genes::ShapeMismatch::too_few;
    return std::nullopt;
}

struct SnapshotClass {
    using Value = SnapshotData;
    static constexpr const char* name = "Snapshot";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc =
        "Individuals after a generation: their genomes (the population's, not the front's), their\n"
        "scores or objective values (NaN for an invalid solution) and their constraint violations (0\n"
        "for a feasible solution, NaN for an invalid one). See docs/fitness.md.";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using SnapshotType = ClassType<SnapshotClass>;

PyObject* genomes_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        SnapshotType::Shared data(self);
        // A snapshot built without genomes holds a null pointer here, which is shown as None
        // instead of an empty array.
        if (!data->genomes) return Ref::borrow(Py_None);
        return data->genomes->to_py();
    });
}

PyObject* values_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        SnapshotType::Shared data(self);
        if (!data->objectives) return to_array(data->values);
        // The row count comes from the violations, one per individual. With 3 individuals and 2
        // objectives, `values` must hold 6 numbers, row after row.
        const std::size_t rows = data->violations.size(), k = *data->objectives;
        // Guards the memcpy below: the array has room for exactly rows × k doubles, so a longer
        // list would write past its end and a shorter one would leave cells unset.
        if (auto mismatch = misfit(data->values.size(), rows, k)) raise_value_error(genes::shape_error(*mismatch));
        double* out = nullptr;
        Ref array = new_f64_array_2d(rows, k, &out);
        // An empty vector may have a null data pointer, which memcpy does not accept even for zero
        // bytes.
        if (!data->values.empty()) std::memcpy(out, data->values.data(), data->values.size() * sizeof(double));
        return array;
    });
}

PyObject* violations_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        SnapshotType::Shared data(self);
        return to_array(data->violations);
    });
}

void SnapshotClass::members(ClassMembers& m) {
    m.methods.push_back({"genomes", &genomes_method, METH_NOARGS,
                         "genomes($self)\n--\n\nThe genomes, a row each; None for a front."});
    m.methods.push_back({"values", &values_method, METH_NOARGS,
                         "values($self)\n--\n\nThe scores, a 1-D array; or the objective values, a row each."});
    m.methods.push_back({"violations", &violations_method, METH_NOARGS,
                         "violations($self)\n--\n\nThe constraint violations."});
}

}  // namespace

Ref FlatGenomes::to_py() const {
    // Words per genome, taken as equal for the whole population. Without genomes it is 0, which
    // avoids a division by zero.
    const std::size_t per_genome = rows_ == 0 ? 0 : words_.size() / rows_;
    if (cells_ == Cells::bits) {
        // Just the overflow answer matters here: for bits the number of words is not rows ×
        // columns, so the too_few that a count of 0 normally gives is ignored.
        if (misfit(0, rows_, columns_) == genes::ShapeMismatch::overflow)
            raise_value_error(genes::different_lengths(genes::ShapeMismatch::overflow));
        bool* out = nullptr;
        Ref array = new_bool_array_2d(rows_, columns_, &out);
        auto* bytes = reinterpret_cast<std::uint8_t*>(out);
        // Cleared before unpacking, so that a cell unpack_bits does not write reads as False.
        if (rows_ * columns_ > 0) std::memset(bytes, 0, rows_ * columns_);
        // Input and output advance by different strides. With 70 genes packed in 2 words, genome 1
        // starts at word 2 and fills the bytes from 70 on.
        for (std::size_t i = 0; i < rows_; ++i)
            genes::unpack_bits(words_.data() + i * per_genome, per_genome, bytes + i * columns_, columns_);
        return array;
    }
    // `columns_` is the length of the first genome, so genomes that add up to another total end
    // here with a ValueError, before anything is copied.
    if (auto mismatch = misfit(words_.size(), rows_, columns_)) raise_value_error(genes::different_lengths(*mismatch));
    Ref array;
    void* out = nullptr;
    if (cells_ == Cells::i64) array = new_i64_array_2d(rows_, columns_, reinterpret_cast<std::int64_t**>(&out));
    else array = new_f64_array_2d(rows_, columns_, reinterpret_cast<double**>(&out));
    // Each word already holds the bits of an int64 or a double, both 8 bytes wide, so one byte
    // copy restores the values whichever array was made.
    if (!words_.empty()) std::memcpy(out, words_.data(), words_.size() * sizeof(std::uint64_t));
    return array;
}

// The data is moved, as its genome holder is a unique_ptr and has one owner.
Ref into_py(SnapshotData data) { return SnapshotType::wrap(std::move(data)); }

PyObject* make_snapshot_type(PyObject* module) { return SnapshotType::create(module); }

QUORLANE_CLASS(Snapshot, &make_snapshot_type);

}  // namespace quorlane::py::snapshot
