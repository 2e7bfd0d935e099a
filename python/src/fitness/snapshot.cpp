// The `Snapshot` class: what an observer sees of a generation.

#include "fitness/snapshot.hpp"

#include <cstring>

#include <fmt/format.h>

#include "lib/array.hpp"
#include "lib/class_type.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"

namespace quorlane::py::fitness {
namespace {

// Describes the Python type to ClassType. Its members are three methods and no constructor; the
// objects are made from C++ through snapshot_into_py.
struct SnapshotClass {
    using Value = SnapshotData;
    static constexpr const char* name = "Snapshot";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc =
        "Individuals after a generation: their genomes (the population's, not the front's), their\n"
        "scores or objective values (NaN for an invalid solution) and their constraint violations (0\n"
        "for a feasible solution, NaN for an invalid one).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using SnapshotType = ClassType<SnapshotClass>;

PyObject* snapshot_genomes(PyObject* self, PyObject*) {
    return guarded([&] {
        SnapshotType::Shared data(self);
        // Data without genome rows answers None, not an empty array.
        if (!data->genomes) return Ref::borrow(Py_None);
        // The conversion runs anew at each call and its result isn't kept in the snapshot, so a
        // caller that needs the genomes often should hold on to the array.
        return data->genomes->to_py();
    });
}

PyObject* snapshot_values(PyObject* self, PyObject*) {
    return guarded([&] {
        SnapshotType::Shared data(self);
        return to_array(data->values);
    });
}

PyObject* snapshot_violations(PyObject* self, PyObject*) {
    return guarded([&] {
        SnapshotType::Shared data(self);
        return to_array(data->violations);
    });
}

void SnapshotClass::members(ClassMembers& m) {
    m.methods.push_back({"genomes", &snapshot_genomes, METH_NOARGS,
                         "genomes($self)\n--\n\nThe genomes, a row each; None for a front."});
    m.methods.push_back({"values", &snapshot_values, METH_NOARGS,
                         "values($self)\n--\n\nThe scores, a 1-D array; or the objective values, a row each."});
    m.methods.push_back({"violations", &snapshot_violations, METH_NOARGS,
                         "violations($self)\n--\n\nThe constraint violations."});
}

PyObject* snapshot_type() { return SnapshotType::type(); }

}  // namespace

Ref FloatRows::to_py() const {
    // The product of two 64-bit counts is taken in 128 bits so that it can't wrap round to the
    // buffer's size. Three genomes of lengths 3, 3 and 2 give 3 × 3 = 9 cells against 8 values,
    // hence a ValueError.
    const unsigned __int128 cells = static_cast<unsigned __int128>(rows_) * cols_;
    if (cells != flat_.size())
        raise_value_error(fmt::format("genomes of different lengths: cannot reshape array of size {} into shape "
                                      "({}, {})",
                                      flat_.size(), rows_, cols_));
    double* data = nullptr;
    Ref out = new_f64_array_2d(rows_, cols_, &data);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    // The genomes lie one after the other, so a single copy fills the rows.
    if (!flat_.empty()) std::memcpy(data, flat_.data(), flat_.size() * sizeof(double));
    return out;
}

// The data has to be moved: its unique_ptr to the genome rows can't be copied.
Ref snapshot_into_py(SnapshotData data) { return SnapshotType::wrap(std::move(data)); }

}  // namespace quorlane::py::fitness

QUORLANE_CLASS(Snapshot, &quorlane::py::fitness::snapshot_type);
