/*
 * Builds the genetic algorithms that the tests run. The settings functions share a fixed seed and
 * two-way tournaments, and dereference the created genome kind unchecked, so callers must pass
 * lengths that kind accepts. The permutation settings go through `make` to become a running
 * algorithm, and `displacement` gives tests a score that depends on the genome alone.
 */
#include "ga_fixtures.hpp"

#include <cmath>

#include "algorithm/ga_definitions.hpp"

namespace quorlane::algorithm::ga {

// The header declares this instantiation extern, so tests using `KeepingGa` link to the code
// generated here, where the template definitions are included.
template class Ga<Permutation, op::AnySelect, op::OrderCrossovers, fixtures::KeepGenes>;
template class Ga<Real, op::AnySelect, fixtures::StampCrossover, fixtures::StampMutation>;

namespace fixtures {

namespace {
op::MutationAmount per_gene(double rate) { return op::MutationAmount::rate(op::RateSampler::create(rate)); }
}  // namespace

PermutationGa::Settings permutation_settings(std::uint64_t n, std::uint64_t length) {
    return PermutationGa::Settings{
        .population_size = n,
        .seed = 7,
        .select = tournament(2),
        .crossover = op::OrderCrossovers(op::OrderCrossovers::Kind::Order),
        .mutate = op::OrderMutation::swap(1),
        .genome = *Permutation::create(length),
    };
}

// The mutation rate is the inverse of the gene count, which selects one gene per genome on
// average: 3 genes give a rate of 1/3 each.
RealGa::Settings real_settings(std::uint64_t n, std::uint64_t genes) {
    return RealGa::Settings{
        .population_size = n,
        .seed = 7,
        .select = tournament(2),
        .crossover = op::RealCrossover(op::SimulatedBinaryCrossover{15.0}),
        .mutate = op::RealMutation(op::PolynomialMutation(per_gene(1.0 / static_cast<double>(genes)), 20.0)),
        .genome = *Real::create(Bound{-1.0, 1.0}, genes),
    };
}

IntegerGa::Settings integer_settings(std::uint64_t n, std::uint64_t genes) {
    return IntegerGa::Settings{
        .population_size = n,
        .seed = 7,
        .select = tournament(2),
        .crossover = op::ListCrossover(op::UniformCrossover{0.5}),
        .mutate = op::UniformMutation(per_gene(0.5)),
        .genome = *Integer::create(IntegerBound{-5, 5}, genes),
    };
}

BinaryGa::Settings binary_settings(std::uint64_t n, std::uint64_t bits) {
    return BinaryGa::Settings{
        .population_size = n,
        .seed = 7,
        .select = tournament(2),
        .crossover = op::ListCrossover(op::UniformCrossover{0.5}),
        .mutate = op::BitFlip(per_gene(1.0 / static_cast<double>(bits))),
        .genome = *Binary::create(bits),
    };
}

AdaptiveRealGa::Settings adaptive_settings(std::uint64_t n, std::uint64_t genes) {
    return AdaptiveRealGa::Settings{
        .population_size = n,
        .seed = 7,
        .select = tournament(2),
        .crossover = op::ListCrossover(op::UniformCrossover{0.5}),
        .mutate = op::SelfAdaptiveMutation(std::nullopt, op::SelfAdaptiveMutation::default_min_step),
        .genome = *AdaptiveReal::create(*Real::create(Bound{0.0, 1.0}, genes), 0.1),
    };
}

// A refusal ends in `internal_failure` with its message, so callers receive the algorithm itself
// and have no error to check.
PermutationGa make(PermutationGa::Settings settings) {
    auto made = PermutationGa::create(std::move(settings));
    if (!made) internal_failure("a test GA was refused: " + made.error().message());
    return std::move(*made);
}

double displacement(const Permutation::Genome& genome) {
    double sum = 0;
    // The elements are unsigned, so the smaller is subtracted from the larger to avoid wrapping
    // below zero. For {2, 0, 1} the sum is 2 + 1 + 1 = 4.
    for (std::size_t i = 0; i < genome.size(); ++i)
        sum += genome[i] > i ? static_cast<double>(genome[i] - i) : static_cast<double>(i - genome[i]);
    return sum;
}

}  // namespace fixtures

}  // namespace quorlane::algorithm::ga
