#pragma once
// Settings and small helpers shared by the genetic algorithm's tests: settings
// records for each genome kind, simple mutations with known effects, and a step
// that answers an ask with a fitness computed from each genome.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "algorithm/ga.hpp"
#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/real.hpp"
#include "internal_failure.hpp"
#include "operator/crossover.hpp"
#include "rng/sampling.hpp"

namespace quorlane::algorithm::ga::fixtures {

// Resets each chosen gene (each with probability `rate`) to a uniform value of its
// range, or flips each chosen bit. Counts its calls when given a counter.
struct ResetGenes {
    double rate = 1.0;
    std::shared_ptr<std::atomic<std::uint64_t>> calls;

    void count() const {
        if (calls) calls->fetch_add(1, std::memory_order_relaxed);
    }
    void mutate(const Real& kind, Real::Genome& genome, StreamRng& rng) const {
        count();
        op::RateSampler::create(rate).for_each_chosen(genome.size(), rng, [&](std::uint64_t i) {
            genome[i] = rng.uniform_in(kind.bounds()[i].low, kind.bounds()[i].high);
        });
    }
    void mutate(const Integer& kind, Integer::Genome& genome, StreamRng& rng) const {
        count();
        op::RateSampler::create(rate).for_each_chosen(genome.size(), rng, [&](std::uint64_t i) {
            genome[i] = rng::integer_between(rng, kind.bounds()[i].low, kind.bounds()[i].high);
        });
    }
    void mutate(const Binary&, Binary::Genome& genome, StreamRng& rng) const {
        count();
        op::RateSampler::create(rate).for_each_chosen(genome.len, rng, [&](std::uint64_t i) { genome.flip(i); });
    }
    void mutate(const AdaptiveReal& kind, AdaptiveReal::Genome& genome, StreamRng& rng) const {
        count();
        mutate(kind.real(), genome.genes, rng);
    }
};

// Changes nothing, and counts its calls.
struct KeepGenes {
    std::shared_ptr<std::atomic<std::uint64_t>> calls = std::make_shared<std::atomic<std::uint64_t>>(0);

    template <class Kind, class Genome>
    void mutate(const Kind&, Genome&, StreamRng&) const {
        calls->fetch_add(1, std::memory_order_relaxed);
    }
};

using RealGa = Ga<Real, op::AnySelect, op::RealCrossover, ResetGenes>;
using IntegerGa = Ga<Integer, op::AnySelect, op::ListCrossover, ResetGenes>;
using BinaryGa = Ga<Binary, op::AnySelect, op::ListCrossover, ResetGenes>;
using AdaptiveGa = Ga<AdaptiveReal, op::AnySelect, op::ListCrossover, ResetGenes>;
using KeepingGa = Ga<Permutation, op::AnySelect, op::OrderCrossovers, KeepGenes>;

inline op::AnySelect tournament(std::uint64_t size) { return op::AnySelect(op::Tournament{size}); }

// n members of permutations of `length`, binary tournaments, order crossover at 0.9,
// one swap per mutated child, elitism 1, seed 7, minimising.
PermutationGa::Settings permutation_settings(std::uint64_t n, std::uint64_t length = 8);
RealGa::Settings real_settings(std::uint64_t n, std::uint64_t genes = 3);
IntegerGa::Settings integer_settings(std::uint64_t n, std::uint64_t genes = 3);
BinaryGa::Settings binary_settings(std::uint64_t n, std::uint64_t bits = 16);
AdaptiveGa::Settings adaptive_settings(std::uint64_t n, std::uint64_t genes = 3);

PermutationGa make(PermutationGa::Settings settings);

// The distance of a permutation from the identity: the sum of |g[i] - i|.
double displacement(const Permutation::Genome& genome);

// Answers the pending ask with `score` of each asked genome; an error stops the test.
template <class A>
void step(A& ga, const std::function<Fitness(const typename A::Genome&)>& score) {
    const auto ask = ga.ask();
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(score(ask.at(j).genome));
    if (Status told = ga.tell(values); !told) internal_failure("a test step failed: " + told.error().message());
}

inline Fitness value(double v, double violation = 0.0) { return Fitness{v, violation}; }

}  // namespace quorlane::algorithm::ga::fixtures

namespace quorlane::algorithm::ga {
extern template class Ga<Real, op::AnySelect, op::RealCrossover, fixtures::ResetGenes>;
extern template class Ga<Integer, op::AnySelect, op::ListCrossover, fixtures::ResetGenes>;
extern template class Ga<Binary, op::AnySelect, op::ListCrossover, fixtures::ResetGenes>;
extern template class Ga<AdaptiveReal, op::AnySelect, op::ListCrossover, fixtures::ResetGenes>;
extern template class Ga<Permutation, op::AnySelect, op::OrderCrossovers, fixtures::KeepGenes>;
}  // namespace quorlane::algorithm::ga
