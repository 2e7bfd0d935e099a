#pragma once
// Whether a rebuilt best front improves on the previous one: some new point is neither
// the same as an old point nor dominated by one under the constrained dominance of the
// sort (a smaller violation wins; between feasible points, Pareto dominance).
//
// Cost: one comparison per point when the front is unchanged, at most n_new * n_old
// dominance tests otherwise.

#include <cstddef>
#include <span>

#include "multi/pareto/sort.hpp"

namespace quorlane::multi::pareto {

// Both invalid, or both valid with every objective value and the violation equal (==).
template <std::size_t K>
bool same_point(const MultiFitness& a, const MultiFitness& b);

template <std::size_t K>
bool front_improved(std::span<const MultiFitness> new_points, std::span<const MultiFitness> old_points,
                    Senses<K> senses);

#define QUORLANE_PARETO_FRONT_IMPROVED(K)                                                                   \
    extern template bool same_point<K>(const MultiFitness&, const MultiFitness&);                     \
    extern template bool front_improved<K>(std::span<const MultiFitness>, std::span<const MultiFitness>, \
                                           Senses<K>);
QUORLANE_PARETO_FRONT_IMPROVED(2)
QUORLANE_PARETO_FRONT_IMPROVED(3)
QUORLANE_PARETO_FRONT_IMPROVED(4)
QUORLANE_PARETO_FRONT_IMPROVED(5)
QUORLANE_PARETO_FRONT_IMPROVED(6)
#undef QUORLANE_PARETO_FRONT_IMPROVED

}  // namespace quorlane::multi::pareto
