#pragma once
// What an algorithm's ask gives the engine: a read-only view of its individuals
// and the positions whose genomes are to be evaluated, in the order in which
// tell takes the values back. Positions may repeat and come in any order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "internal_failure.hpp"

namespace quorlane::core {

template <class Individual>
struct Ask {
    std::span<const Individual> individuals;
    std::span<const std::uint64_t> positions;

    std::size_t size() const { return positions.size(); }

    // The individual at position number j of the ask. A position outside the
    // individuals breaks the algorithm's contract for its ask.
    const Individual& at(std::size_t j) const {
        QUORLANE_ENSURE(j < positions.size(), "position in bounds");
        const std::uint64_t position = positions[j];
        QUORLANE_ENSURE(position < individuals.size(), "an asked position lies within the individuals");
        return individuals[static_cast<std::size_t>(position)];
    }
};

// References to the asked genomes in ask order, appended to `out`; nothing is
// copied, and a position given twice gives two references to one genome.
template <class Individual, class Genome>
void gather_genomes(const Ask<Individual>& ask, std::vector<const Genome*>& out) {
    out.reserve(out.size() + ask.size());
    for (std::size_t j = 0; j < ask.size(); ++j) out.push_back(&ask.at(j).genome);
}

}  // namespace quorlane::core
