#pragma once
// Constrained non-dominated sorting: feasible points ranked by Pareto dominance into
// fronts, then one front per distinct violation from the smallest up, then the invalid
// points. Layer 4 (multi/): uses the fitness records and the objective senses only.
//
// The feasible fronts are assigned by the efficient non-dominated sort with binary
// search: X. Zhang, Y. Tian, R. Cheng and Y. Jin, "An Efficient Approach to
// Nondominated Sorting for Evolutionary Multiobjective Optimization", IEEE
// Transactions on Evolutionary Computation 19(2), 2015. The constrained ranking
// follows K. Deb, A. Pratap, S. Agarwal and T. Meyarivan, "A Fast and Elitist
// Multiobjective Genetic Algorithm: NSGA-II", IEEE TEC 6(2), 2002.
//
// Cost: one lexicographic sort, O(n log n); for two objectives each point then costs
// one binary search over single numbers (O(n log n) in all), for more objectives a
// binary search over the fronts whose probes scan a front's members newest first,
// O(n^2 K) in the worst case.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "objective.hpp"

namespace quorlane::multi::pareto {

using Front = std::vector<std::uint64_t>;
using Fronts = std::vector<Front>;

template <std::size_t K>
using Senses = std::span<const Objective, K>;

// The objective values of the listed points with every maximised objective's sign bit
// flipped (smaller is better everywhere), in the order of `indices`.
template <std::size_t K>
std::vector<std::array<double, K>> signed_objectives(std::span<const std::uint64_t> indices,
                                                     std::span<const MultiFitness<K>> points, Senses<K> senses);

// The first front none of whose members dominates p, or fronts.size() when every front
// has one. p must come after every member in the lexicographic order of the sort.
template <std::size_t K>
std::size_t find_front(const std::vector<std::vector<std::array<double, K>>>& fronts, const std::array<double, K>& p);

// The fronts, best first; each lists input indices in ascending order.
template <std::size_t K>
Fronts non_dominated_sort(std::span<const MultiFitness<K>> points, Senses<K> senses);

#define QUORLANE_PARETO_SORT(K)                                                                                   \
    extern template std::vector<std::array<double, K>> signed_objectives<K>(                                      \
        std::span<const std::uint64_t>, std::span<const MultiFitness<K>>, Senses<K>);                             \
    extern template std::size_t find_front<K>(const std::vector<std::vector<std::array<double, K>>>&,             \
                                              const std::array<double, K>&);                                      \
    extern template Fronts non_dominated_sort<K>(std::span<const MultiFitness<K>>, Senses<K>);
QUORLANE_PARETO_SORT(2)
QUORLANE_PARETO_SORT(3)
QUORLANE_PARETO_SORT(4)
QUORLANE_PARETO_SORT(5)
QUORLANE_PARETO_SORT(6)
#undef QUORLANE_PARETO_SORT

}  // namespace quorlane::multi::pareto
