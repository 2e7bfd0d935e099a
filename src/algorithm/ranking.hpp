#pragma once
// The ranking shared by the evolution strategies and CMA-ES: the stable order of a
// told population. The best-so-far rule they share with the other algorithms is
// `population::offer_best`.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "individual.hpp"
#include "population.hpp"

namespace quorlane::algorithm {

// Positions 0 .. count - 1 of `members`, best first by the population order; equals
// keep their positions' order.
template <class G>
void rank_positions(std::span<const Individual<G>> members, std::size_t count, bool minimize,
                    std::vector<std::size_t>& order) {
    order.resize(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return population::compare(members[a].fitness, members[b].fitness, minimize) < 0;
    });
}

}  // namespace quorlane::algorithm
