#pragma once
// Unevaluated copies of the asked individuals, for an island model that joins
// the asks of its islands into one list.

#include <cstddef>
#include <utility>
#include <vector>

#include "core/ask.hpp"

namespace quorlane::core {

// Appends one individual per asked position, in ask order: a copy of the
// asked genome, no fitness, age 0 (what Individual(genome) makes). Spare genomes are reused from the back first:
// assigning into one keeps its gene buffer when it is large enough.
template <class Individual, class Genome>
void new_individuals(const Ask<Individual>& ask, std::vector<Genome>& spares, std::vector<Individual>& out) {
    out.reserve(out.size() + ask.size());
    for (std::size_t j = 0; j < ask.size(); ++j) {
        const Genome& source = ask.at(j).genome;
        if (spares.empty()) {
            out.push_back(Individual(source));
            continue;
        }
        Genome genome = std::move(spares.back());
        spares.pop_back();
        genome = source;
        out.push_back(Individual(std::move(genome)));
    }
}

}  // namespace quorlane::core
