/*
 * Builds small islands and drives them by hand, without the engine. `de_island` and `ga_island`
 * make single members, `model` joins them in the order given, and `step` carries out one ask and
 * its tell. A builder whose creation fails reports the error's message as a test failure.
 */
#pragma once
// Members and drivers shared by the island-model tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "algorithm/islands.hpp"
#include "fitness.hpp"
#include "genome/real.hpp"

namespace quorlane::algorithm::islands::islands_test {

using Genome = std::vector<double>;
using Member = quorlane::Individual<Genome>;

inline Real line(double low = -100, double high = 100) { return *Real::create(Bound{low, high}, 1); }

// A DE island over one gene whose members start at the given genes.
inline de::De de_island(std::vector<double> genes, std::uint64_t seed, bool minimize = true) {
    de::DeSettings s = de::default_settings(line(), minimize, std::nullopt);
    // One member per given gene, so the slots of the population match the positions in `genes`.
    s.population_size = genes.size();
    s.seed = seed;
    s.restarts = std::nullopt;
    s.strategy = de::Rand1{};
    s.control = de::Fixed{0.5, 0.9};
    for (double g : genes) s.initial_genomes.push_back({g});
    Result<de::De> made = de::De::create(std::move(s));
    if (!made) ADD_FAILURE() << made.error().message();
    return std::move(*made);
}

// A real-coded GA island over `genes` genes in [-5, 5].
inline ga::RealGa ga_island(std::uint64_t population, std::uint64_t genes, std::uint64_t seed,
                            bool parallel_breeding = false) {
    // Everything but the arguments is fixed, so two islands made with equal arguments can be
    // driven side by side as twins.
    auto made = ga::RealGa::create(ga::RealGa::Settings{
        .population_size = population,
        .seed = seed,
        .select = op::AnySelect(op::Tournament{2}),
        .crossover = op::RealCrossover(op::SimulatedBinaryCrossover{15.0}),
        .mutate = op::RealMutation(
            op::PolynomialMutation(op::MutationAmount::rate(op::RateSampler::create(0.2)), 20.0)),
        .scheme = ga::Scheme::generational(1),
        .genome = *Real::create(Bound{-5, 5}, genes),
        .parallel_breeding = parallel_breeding,
    });
    if (!made) ADD_FAILURE() << made.error().message();
    return std::move(*made);
}

// The position of a member in `members` becomes its island index, which decides its neighbours on
// a ring.
template <class M>
Islands<M> model(std::vector<M> members, IslandSettings settings) {
    Result<Islands<M>> made = Islands<M>::create(std::move(members), settings);
    if (!made) ADD_FAILURE() << made.error().message();
    return std::move(*made);
}

// The sum of squares: {3, 4} gives 25, and an empty genome gives 0.
inline Fitness sphere(std::span<const double> x) {
    double s = 0;
    for (double v : x) s += v * v;
    return Fitness{s, 0};
}

// One ask and its tell, every asked genome valued by `f`.
template <class A>
void step(A& algorithm, const std::function<Fitness(std::span<const double>)>& f) {
    // The values are told in the order of the ask, since `tell` receives nothing else to match
    // them with.
    const auto ask = algorithm.ask();
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(f(ask.at(j).genome));
    const Status told = algorithm.tell(values);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(told) << told.error().message();
}

// Reads gene 0 only, which is the whole genome for islands made by `de_island`.
inline std::vector<double> genes_of(std::span<const Member> members) {
    std::vector<double> out;
    for (const Member& m : members) out.push_back(m.genome.at(0));
    return out;
}

}  // namespace quorlane::algorithm::islands::islands_test
