#pragma once
// Settings of NSGA-III for each genome family, small and valid, for the tests to edit.

#include <cstdint>

#include "config/enums.hpp"
#include "multi/lattice/das_dennis.hpp"
#include "multi/nsga3/nsga3.hpp"
#include "nsga2_fixtures.hpp"

namespace quorlane::multi::test {

// The directions of the simplex lattice with `divisions` steps per axis.
template <std::size_t K>
nsga3::Directions<K> lattice(std::uint64_t divisions) {
    nsga3::Directions<K> out;
    pareto::das_dennis_points<K>(divisions, out);
    return out;
}

template <std::size_t K = 2>
typename nsga3::RealNsga3<K>::Settings real3_settings(nsga3::Directions<K> directions, std::optional<std::uint64_t> n,
                                                      std::uint64_t genes, std::uint64_t seed, double eta_c = 30,
                                                      double eta_m = 20) {
    return {.reference_directions = std::move(directions),
            .population_size = n,
            .seed = seed,
            .crossover = op::RealCrossover(op::SimulatedBinaryCrossover{eta_c}),
            .mutation = op::RealMutation(op::PolynomialMutation(rate(1.0 / static_cast<double>(genes)), eta_m)),
            .crossover_rate = 1.0,
            .mutation_rate = 1.0,
            .eliminate_duplicates = true,
            .space = value_or_throw(Real::create(Bound{0.0, 1.0}, genes)),
            .senses = minimise_all<K>()};
}

}  // namespace quorlane::multi::test
