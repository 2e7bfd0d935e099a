#pragma once
// The ranking shared by the evolution strategies and CMA-ES: the stable order of a
// told population and the rule by which a member displaces the best so far.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "individual.hpp"
#include "population.hpp"

namespace quorlane::algorithm {

// Whether a member with `candidate` displaces a best with `incumbent`: only a number
// value does, and it does so over a missing or NaN incumbent, or by ranking strictly
// before it in the population order (ties keep the incumbent).
inline bool displaces_best(const std::optional<Fitness>& candidate, const std::optional<Fitness>& incumbent,
                           bool minimize) {
    if (!candidate || candidate->is_invalid()) return false;
    if (!incumbent || incumbent->is_invalid()) return true;
    return fitness_before(*candidate, *incumbent, minimize);
}

// Walks `told` in order: an absent best takes the first member whatever it is, then
// each member that displaces the best becomes it (a copy). Returns whether the best
// changed.
template <class G>
bool track_best(std::span<const Individual<G>> told, std::optional<Individual<G>>& best, bool minimize) {
    bool changed = false;
    for (const auto& member : told) {
        if (!best || displaces_best(member.fitness, best->fitness, minimize)) {
            best = member;
            changed = true;
        }
    }
    return changed;
}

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
