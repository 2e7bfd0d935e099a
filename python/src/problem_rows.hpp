#pragma once
// What the problem functions share: the described problem built or its message raised,
// the rows of a float64 array as genomes of each kind, and the choice of the compiled
// objective count of a multi-objective problem.

#include <Python.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "genome/binary.hpp"
#include "lib/array.hpp"
#include "lib/errors.hpp"
#include "problems/catalog/build.hpp"

namespace quorlane::py {

// parse_problem of the text; its message raised as ValueError.
problems::BuiltProblem described_problem(std::string_view text);

// Exactly 0 (either sign) or 1; "{name} takes bits, 0 or 1, as genes, not {x}" otherwise.
bool gene_to_bit(std::string_view name, double x);
// The bits of the values in order; the first value refused ends the conversion.
BinaryGenome bits_from_values(std::string_view name, std::span<const double> values);

// The rows of a two-dimensional view, whatever its strides.
std::vector<std::vector<double>> rows_as_real_genomes(std::string_view name, std::uint64_t genes,
                                                      const ArrayView<double>& view);
std::vector<BinaryGenome> rows_as_bit_genomes(std::string_view name, std::uint64_t bits, const ArrayView<double>& view);
std::vector<std::vector<std::int64_t>> rows_as_integer_genomes(std::string_view name, const ArrayView<double>& view);

// f.template operator()<M>() for the description's objective count M, 2 to 6;
// "problems take 2 to 6 objectives, not {}" otherwise.
template <class F>
decltype(auto) with_objective_count(const problems::CheckedMultiConfig& problem, F&& f) {
    switch (problem.objectives()) {
    case 2: return f.template operator()<2>();
    case 3: return f.template operator()<3>();
    case 4: return f.template operator()<4>();
    case 5: return f.template operator()<5>();
    case 6: return f.template operator()<6>();
    default: raise_value_error(fmt::format("problems take 2 to 6 objectives, not {}", problem.objectives()));
    }
}

// A new tuple of the two objects.
Ref pair_tuple(Ref first, Ref second);

}  // namespace quorlane::py
