/*
 * Refuses oversized tables in two ways: the checks for settings return an error for the caller to
 * pass on, while require_allocatable throws. The former multiply plainly and rely on factors
 * bounded beforehand.
 */
#include "algorithm/storage_limit.hpp"

#include <new>

#include <fmt/format.h>

namespace quorlane::algorithm {

Status check_table_size(const char* setting, std::uint64_t rows, const char* row_name, std::uint64_t columns) {
    const std::uint64_t values = rows * columns;
    if (values <= max_table_values) return {};
    return fail(Error::invalid_setting(
        setting, fmt::format("{} {} of {} genes need {} values, above the limit of {}", rows, row_name, columns, values,
                             max_table_values)));
}

Status check_bit_table_size(const char* setting, std::uint64_t rows, const char* row_name, std::uint64_t bits) {
    // Rounds up to whole words: 64 bits take 1 word, 65 take 2.
    const std::uint64_t words = rows * ((bits + 63) / 64);
    if (words <= max_table_values) return {};
    return fail(Error::invalid_setting(setting, fmt::format("{} {} of {} bits need {} words, above the limit of {}", rows,
                                                            row_name, bits, words, max_table_values)));
}

void require_allocatable(std::uint64_t rows, std::uint64_t columns) {
    std::uint64_t values = 0;
    // Overflow is tested first, as a wrapped product could look small enough to pass.
    if (__builtin_mul_overflow(rows, columns, &values) || values > max_allocatable_values) throw std::bad_alloc();
}

}  // namespace quorlane::algorithm
