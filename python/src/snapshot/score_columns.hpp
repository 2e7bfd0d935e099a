#pragma once
// The number columns of a population as its snapshot shows them: one score (or K
// objective values) and one violation per individual, in population order. An
// individual without a fitness, or whose (first) value is NaN, shows the standard
// quiet NaN everywhere in its row, its violation included; any other value is
// copied bit for bit.

#include <cstddef>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "fitness.hpp"
#include "individual.hpp"

namespace quorlane::py::snapshot {

inline constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// (scores, violations), each of the population's length.
template <class Genome>
std::pair<std::vector<double>, std::vector<double>> scores_and_violations(
    std::span<const Individual<Genome>> individuals) {
    std::vector<double> scores, violations;
    scores.reserve(individuals.size());
    violations.reserve(individuals.size());
    for (const auto& individual : individuals) {
        const bool valid = individual.fitness && individual.fitness->value == individual.fitness->value;
        scores.push_back(valid ? individual.fitness->value : missing);
        violations.push_back(valid ? individual.fitness->violation : missing);
    }
    return {std::move(scores), std::move(violations)};
}

// (rows, violations): K values per individual, row after row. Only the first
// objective decides, as a checked record is NaN in all its values or in none.
template <class Genome>
std::pair<std::vector<double>, std::vector<double>> front_rows(
    std::span<const Individual<Genome, MultiFitness>> individuals, std::size_t count) {
    std::vector<double> rows, violations;
    rows.reserve(individuals.size() * count);
    violations.reserve(individuals.size());
    for (const auto& individual : individuals) {
        const bool valid = individual.fitness && individual.fitness->values[0] == individual.fitness->values[0];
        for (std::size_t k = 0; k < count; ++k) rows.push_back(valid ? individual.fitness->values[k] : missing);
        violations.push_back(valid ? individual.fitness->violation : missing);
    }
    return {std::move(rows), std::move(violations)};
}

}  // namespace quorlane::py::snapshot
