#pragma once
// Size checks shared by the dense routines. A slice that does not match its stated
// dimensions is a bug of the caller, never a property of the data, so it is reported as
// an internal failure (which the Python entry layer turns into the module's
// internal-failure exception) instead of reading or writing out of bounds.

#include <cstddef>

namespace quorlane::linalg::detail {

// rows · columns, or an internal failure when the product does not fit a size.
std::size_t product(const char* routine, std::size_t rows, std::size_t columns);

// An internal failure unless a matrix slice holds exactly rows · columns values.
void check_matrix(const char* routine, const char* name, std::size_t size, std::size_t rows, std::size_t columns);

// An internal failure unless a vector slice holds at least `needed` values.
void check_vector(const char* routine, const char* name, std::size_t size, std::size_t needed);

}  // namespace quorlane::linalg::detail
