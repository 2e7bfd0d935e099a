#pragma once
// The cap on the tables an algorithm allocates from its settings. Each size setting
// is capped at 2^24 on its own, but two of them multiplied (a population times its
// genes, a covariance of n × n) could still ask for petabytes; the builders refuse
// such a table before allocating it. The cap is on bytes: 2^27 values of 8 bytes,
// or as many 64-bit words of packed bits.

#include <cstdint>

#include "error.hpp"

namespace quorlane::algorithm {

// 2^27 doubles, 1 GiB: a full covariance over 11585 genes, or 2^24 rows of 8.
inline constexpr std::uint64_t max_table_values = std::uint64_t{1} << 27;

// Succeeds when `rows` rows of `columns` values fit under the cap; otherwise an
// InvalidSetting for `setting` that names the table, e.g. "16777216 children of 100
// genes need 1677721600 values, above the limit of 134217728". Both factors are at
// most 2^24, so their product cannot overflow.
Status check_table_size(const char* setting, std::uint64_t rows, const char* row_name, std::uint64_t columns);

// The same for rows of bit strings, packed 64 bits to a word: "1048576 individuals
// of 1048576 bits need 17179869184 words, above the limit of 134217728".
Status check_bit_table_size(const char* setting, std::uint64_t rows, const char* row_name, std::uint64_t bits);

// Rows of genomes of a kind, each as large as the kind makes it: a bit string (a
// genome with packed `words`) by its words, any other kind by its genes. A kind
// without a fixed length (trees) sizes no table from its settings.
template <class Kind>
Status check_genome_table_size(const char* setting, std::uint64_t rows, const char* row_name, const Kind& kind) {
    if constexpr (!requires { kind.len(); })
        return {};
    else if constexpr (requires(const typename Kind::Genome& genome) { genome.words; })
        return check_bit_table_size(setting, rows, row_name, kind.len());
    else
        return check_table_size(setting, rows, row_name, kind.len());
}

// Tables that a run sizes from its genome alone (a simplex of n + 1 points of n genes,
// a step's neighbours) have no setting to refuse: past 2^30 values (8 GiB) they
// count as memory the machine cannot give, and std::bad_alloc is thrown before
// anything is allocated, so that the host raises its out-of-memory error.
inline constexpr std::uint64_t max_allocatable_values = std::uint64_t{1} << 30;
// rows × columns by checked arithmetic; throws std::bad_alloc past the cap.
void require_allocatable(std::uint64_t rows, std::uint64_t columns);

// The largest row count whose table of `columns` values per row fits (columns > 0).
inline std::uint64_t max_table_rows(std::uint64_t columns) { return max_table_values / columns; }

}  // namespace quorlane::algorithm
