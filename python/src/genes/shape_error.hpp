#pragma once
// The message of a flat list of values that can't be cut into rows of equal length:
// "genomes of different lengths: " and the kind of misfit.

#include <string>

namespace quorlane::py::genes {

enum class ShapeMismatch {
    too_many,  // more values than rows × columns
    too_few,   // fewer
    overflow,  // rows × columns can't be counted
};

// The misfit alone, e.g. "ShapeError/IncompatibleShape: incompatible shapes".
inline std::string shape_error(ShapeMismatch mismatch) {
    switch (mismatch) {
    case ShapeMismatch::too_many: return "ShapeError/IncompatibleShape: incompatible shapes";
    case ShapeMismatch::too_few: return "ShapeError/OutOfBounds: out of bounds indexing";
    case ShapeMismatch::overflow: return "ShapeError/Overflow: arithmetic overflow";
    }
    return "ShapeError/Unsupported: unsupported operation";
}

inline std::string different_lengths(ShapeMismatch mismatch) {
    return "genomes of different lengths: " + shape_error(mismatch);
}

}  // namespace quorlane::py::genes
