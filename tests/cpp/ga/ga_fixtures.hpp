#pragma once
// Settings and small helpers shared by the genetic algorithm's tests: settings
// records for each genome kind, a mutation that counts its calls, and a step that
// answers an ask with a fitness computed from each genome.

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
#include "operator/mutation.hpp"

namespace quorlane::algorithm::ga::fixtures {

// Changes nothing, and counts its calls.
struct KeepGenes {
    std::shared_ptr<std::atomic<std::uint64_t>> calls = std::make_shared<std::atomic<std::uint64_t>>(0);

    template <class Kind, class Genome>
    void mutate(const Kind&, Genome&, StreamRng&) const {
        calls->fetch_add(1, std::memory_order_relaxed);
    }
};

using KeepingGa = Ga<Permutation, op::AnySelect, op::OrderCrossovers, KeepGenes>;

// Operators whose every draw shows in the child, so that a test can follow a stream by
// hand: the crossover writes one uniform real into gene 0 of each child, the mutation
// one into gene 1.
struct StampCrossover {
    bool recombines() const { return true; }
    void cross(const Real&, Real::Genome& a, Real::Genome& b, StreamRng& rng) const {
        a[0] = rng.next_f64();
        b[0] = rng.next_f64();
    }
};
struct StampMutation {
    void mutate(const Real&, Real::Genome& genome, StreamRng& rng) const { genome[1] = rng.next_f64(); }
};

using StampingGa = Ga<Real, op::AnySelect, StampCrossover, StampMutation>;

inline op::AnySelect tournament(std::uint64_t size) { return op::AnySelect(op::Tournament{size}); }

// n members of permutations of `length`, binary tournaments, order crossover at 0.9,
// one swap per mutated child, elitism 1, seed 7, minimising.
PermutationGa::Settings permutation_settings(std::uint64_t n, std::uint64_t length = 8);
RealGa::Settings real_settings(std::uint64_t n, std::uint64_t genes = 3);
IntegerGa::Settings integer_settings(std::uint64_t n, std::uint64_t genes = 3);
BinaryGa::Settings binary_settings(std::uint64_t n, std::uint64_t bits = 16);
AdaptiveRealGa::Settings adaptive_settings(std::uint64_t n, std::uint64_t genes = 3);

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
extern template class Ga<Permutation, op::AnySelect, op::OrderCrossovers, fixtures::KeepGenes>;
}  // namespace quorlane::algorithm::ga
