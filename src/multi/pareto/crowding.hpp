#pragma once
// Crowding distance of the members of one front: how isolated each member is among the
// others, the sum over the objectives of the normalised gap between its neighbours.
//
// K. Deb, A. Pratap, S. Agarwal and T. Meyarivan, "A Fast and Elitist Multiobjective
// Genetic Algorithm: NSGA-II", IEEE TEC 6(2), 2002.
//
// Cost: K sorts of the m members, O(K m log m).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fitness.hpp"

namespace quorlane::multi::pareto {

// One distance per entry of `front`, in its order; 0, positive or +inf. A front with an
// invalid member gets 0 everywhere.
template <std::size_t K>
std::vector<double> crowding_distance(std::span<const MultiFitness> points, std::span<const std::uint64_t> front);

#define QUORLANE_PARETO_CROWDING(K)                                                                          \
    extern template std::vector<double> crowding_distance<K>(std::span<const MultiFitness>,               \
                                                             std::span<const std::uint64_t>);
QUORLANE_PARETO_CROWDING(2)
QUORLANE_PARETO_CROWDING(3)
QUORLANE_PARETO_CROWDING(4)
QUORLANE_PARETO_CROWDING(5)
QUORLANE_PARETO_CROWDING(6)
#undef QUORLANE_PARETO_CROWDING

}  // namespace quorlane::multi::pareto
