#include "ga_fixtures.hpp"

#include <cmath>

#include "algorithm/ga_definitions.hpp"

namespace quorlane::algorithm::ga {

template class Ga<Real, op::AnySelect, op::RealCrossover, fixtures::ResetGenes>;
template class Ga<Integer, op::AnySelect, op::ListCrossover, fixtures::ResetGenes>;
template class Ga<Binary, op::AnySelect, op::ListCrossover, fixtures::ResetGenes>;
template class Ga<AdaptiveReal, op::AnySelect, op::ListCrossover, fixtures::ResetGenes>;
template class Ga<Permutation, op::AnySelect, op::OrderCrossovers, fixtures::KeepGenes>;

namespace fixtures {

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

RealGa::Settings real_settings(std::uint64_t n, std::uint64_t genes) {
    return RealGa::Settings{
        .population_size = n,
        .seed = 7,
        .select = tournament(2),
        .crossover = op::RealCrossover(op::SimulatedBinaryCrossover{15.0}),
        .mutate = ResetGenes{1.0 / static_cast<double>(genes), nullptr},
        .genome = *Real::create(Bound{-1.0, 1.0}, genes),
    };
}

IntegerGa::Settings integer_settings(std::uint64_t n, std::uint64_t genes) {
    return IntegerGa::Settings{
        .population_size = n,
        .seed = 7,
        .select = tournament(2),
        .crossover = op::ListCrossover(op::UniformCrossover{0.5}),
        .mutate = ResetGenes{0.5, nullptr},
        .genome = *Integer::create(IntegerBound{-5, 5}, genes),
    };
}

BinaryGa::Settings binary_settings(std::uint64_t n, std::uint64_t bits) {
    return BinaryGa::Settings{
        .population_size = n,
        .seed = 7,
        .select = tournament(2),
        .crossover = op::ListCrossover(op::UniformCrossover{0.5}),
        .mutate = ResetGenes{1.0 / static_cast<double>(bits), nullptr},
        .genome = *Binary::create(bits),
    };
}

AdaptiveGa::Settings adaptive_settings(std::uint64_t n, std::uint64_t genes) {
    return AdaptiveGa::Settings{
        .population_size = n,
        .seed = 7,
        .select = tournament(2),
        .crossover = op::ListCrossover(op::UniformCrossover{0.5}),
        .mutate = ResetGenes{0.5, nullptr},
        .genome = *AdaptiveReal::create(*Real::create(Bound{0.0, 1.0}, genes), 0.1),
    };
}

PermutationGa make(PermutationGa::Settings settings) {
    auto made = PermutationGa::create(std::move(settings));
    if (!made) internal_failure("a test GA was refused: " + made.error().message());
    return std::move(*made);
}

double displacement(const Permutation::Genome& genome) {
    double sum = 0;
    for (std::size_t i = 0; i < genome.size(); ++i)
        sum += genome[i] > i ? static_cast<double>(genome[i] - i) : static_cast<double>(i - genome[i]);
    return sum;
}

}  // namespace fixtures

}  // namespace quorlane::algorithm::ga
