/*
 * Builds a complete settings object per genome family, which a test may alter before handing it to
 * the matching create. The aggregates are filled by position: genome kind, objective senses,
 * population size, seed, variation operators with their rates, and an empty list of initial
 * genomes. The kind goes through its own checked create and value_or_throw, so a kind that is
 * refused throws here, whereas the population size and the crossover and mutation rates are stored
 * as given and judged by the algorithm's create.
 */
#pragma once
// Settings of NSGA-II for each genome family, small and valid, for the tests to edit.

#include <cstdint>
#include <stdexcept>

#include "config/enums.hpp"
#include "multi/nsga2.hpp"

namespace quorlane::multi::test {

// Turns a refusal into an exception, which GoogleTest reports as a failure of the running test, so
// callers need no check of their own. The value is moved out of the by-value parameter.
template <class T>
T value_or_throw(Result<T> made) {
    if (!made) throw std::runtime_error(made.error().message());
    return std::move(*made);
}

// The builders pass 1 / length, so a genome of 4 genes gets a rate of 0.25 per gene: one changed
// gene per genome on average.
inline op::MutationAmount rate(double p) { return op::MutationAmount::rate(op::RateSampler::create(p)); }

template <std::size_t K>
std::array<config::Objective, K> minimise_all() {
    std::array<config::Objective, K> senses;
    senses.fill(config::Objective::Minimize);
    return senses;
}

template <std::size_t K = 2>
typename RealNsga2<K>::Settings real_settings(std::uint64_t n, std::uint64_t genes, std::uint64_t seed,
                                              double eta_c = 15, double eta_m = 20) {
    return {value_or_throw(Real::create(Bound{0.0, 1.0}, genes)), minimise_all<K>(), n, seed,
            {op::RealCrossover(op::SimulatedBinaryCrossover{eta_c}),
                   op::RealMutation(op::PolynomialMutation(rate(1.0 / static_cast<double>(genes)), eta_m)), 0.9, 1.0,
                   true},
            {}};
}

template <std::size_t K = 2>
typename PermutationNsga2<K>::Settings permutation_settings(std::uint64_t n, std::uint64_t genes, std::uint64_t seed) {
    return {value_or_throw(Permutation::create(genes)), minimise_all<K>(), n, seed,
            {op::OrderCrossovers(op::OrderCrossovers::Kind::Order), op::OrderMutation::inversion(), 0.9, 1.0,
                   true},
            {}};
}

template <std::size_t K = 2>
typename BinaryNsga2<K>::Settings binary_settings(std::uint64_t n, std::uint64_t bits, std::uint64_t seed) {
    return {value_or_throw(Binary::create(bits)), minimise_all<K>(), n, seed,
            {op::ListCrossover(op::UniformCrossover{0.5}), op::BitFlip(rate(1.0 / static_cast<double>(bits))),
                   0.9, 1.0, true},
            {}};
}

template <std::size_t K = 2>
typename IntegerNsga2<K>::Settings integer_settings(std::uint64_t n, std::uint64_t genes, std::uint64_t seed,
                                                    std::int64_t low = -5, std::int64_t high = 5) {
    return {value_or_throw(Integer::create(IntegerBound{low, high}, genes)), minimise_all<K>(), n, seed,
            {op::ListCrossover(op::PointCrossover{1}), op::UniformMutation(op::MutationAmount::count(1)), 0.9,
                   1.0, true},
            {}};
}

template <std::size_t K = 2>
typename AdaptiveRealNsga2<K>::Settings adaptive_settings(std::uint64_t n, std::uint64_t genes, std::uint64_t seed) {
    return {value_or_throw(AdaptiveReal::create(value_or_throw(Real::create(Bound{-1.0, 1.0}, genes)), 0.1)), minimise_all<K>(), n, seed,
            {op::ListCrossover(op::UniformCrossover{0.5}), op::SelfAdaptiveMutation(std::nullopt, 1e-12), 0.9,
                   1.0, true},
            {}};
}

}  // namespace quorlane::multi::test
