#pragma once
// The generation step the generational algorithms share around their own selection:
// parents and children merged into one list, then the chosen members kept as the next
// population and the others handed on as discarded children or spare genomes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "internal_failure.hpp"

namespace quorlane::multi {

// Parents first, then children, moved into one list; both lists are left empty.
template <class Individual>
std::vector<Individual> merge_generation(std::vector<Individual>& population, std::vector<Individual>& children) {
    std::vector<Individual> merged = std::move(population);
    population.clear();
    merged.reserve(merged.size() + children.size());
    for (Individual& child : children) merged.push_back(std::move(child));
    children.clear();
    return merged;
}

// Keeps the merged members at `chosen` (each at most once) as the next population, in
// that order, the parents (positions below `n_old`) one generation older, calling
// `kept` with each chosen position. The children discarded by the previous selection,
// which the loop has seen, become spare genomes; the children not chosen are the new
// discarded ones; the parents not chosen give their genomes to the spares.
template <class Individual, class Genome, class Kept>
void keep_chosen(std::vector<Individual>& merged, std::uint64_t n_old, std::span<const std::uint64_t> chosen,
                 std::size_t room, std::vector<Individual>& population, std::vector<Individual>& discarded,
                 std::vector<Genome>& spare_genomes, Kept&& kept) {
    std::vector<bool> marked(merged.size(), false);
    for (std::uint64_t i : chosen) {
        QUORLANE_ENSURE(i < merged.size() && !marked[i], "chosen once");
        marked[i] = true;
    }
    for (Individual& member : discarded) spare_genomes.push_back(std::move(member.genome));
    discarded.clear();
    for (std::size_t i = n_old; i < merged.size(); ++i)
        if (!marked[i]) discarded.push_back(std::move(merged[i]));

    population.reserve(room);
    for (std::uint64_t i : chosen) {
        Individual& member = merged[static_cast<std::size_t>(i)];
        if (i < n_old) member.grow_older();
        population.push_back(std::move(member));
        kept(i);
    }
    for (std::size_t i = 0; i < n_old; ++i)
        if (!marked[i]) spare_genomes.push_back(std::move(merged[i].genome));
}

}  // namespace quorlane::multi
