/*
 * Compares slice sizes with the stated dimensions and raises an internal failure on a mismatch,
 * with both checks naming the calling routine.
 */
#include "linalg/shape.hpp"

#include <limits>

#include <fmt/format.h>

#include "internal_failure.hpp"

namespace quorlane::linalg::detail {

std::size_t product(const char* routine, std::size_t rows, std::size_t columns) {
    // Dividing the limit avoids a product that would silently wrap; the zero test comes first
    // because it guards that division.
    if (columns != 0 && rows > std::numeric_limits<std::size_t>::max() / columns)
        internal_failure(fmt::format("{}: a {} × {} matrix does not fit in memory", routine, rows, columns));
    return rows * columns;
}

void check_matrix(const char* routine, const char* name, std::size_t size, std::size_t rows, std::size_t columns) {
    std::size_t needed = product(routine, rows, columns);
    if (size != needed)
        internal_failure(
            fmt::format("{}: `{}` is a {} × {} matrix of {} values, got {}", routine, name, rows, columns, needed, size));
}

void check_vector(const char* routine, const char* name, std::size_t size, std::size_t needed) {
    // Longer is accepted here, unlike the exact match for matrices.
    if (size < needed)
        internal_failure(fmt::format("{}: `{}` needs at least {} values, got {}", routine, name, needed, size));
}

}  // namespace quorlane::linalg::detail
