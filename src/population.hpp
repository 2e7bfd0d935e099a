#pragma once
// The order of single-objective individuals, the reduction of a population to its
// best members, and the rules by which a member becomes the best found so far.

#include <compare>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "individual.hpp"

namespace quorlane::population {

// Evaluated before unevaluated (two unevaluated are equal); then the fitness order.
// Ties are left to the caller, who breaks them by position.
inline std::weak_ordering compare(const std::optional<Fitness>& a, const std::optional<Fitness>& b, bool minimize) {
    if (!a || !b) {
        if (!a && !b) return std::weak_ordering::equivalent;
        return a ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return fitness_order(*a, *b, minimize);
}

template <class G>
std::weak_ordering compare(const Individual<G>& a, const Individual<G>& b, bool minimize) {
    return compare(a.fitness, b.fitness, minimize);
}

// Whether a candidate displaces the best so far: only a candidate whose value is a
// number does, over an incumbent without fitness or with a NaN value, or by coming
// strictly before it in the fitness order (a tie keeps the incumbent, so of equals
// the first one found stays the best).
inline bool displaces_best(const std::optional<Fitness>& candidate, const std::optional<Fitness>& incumbent,
                           bool minimize) {
    if (!candidate || candidate->is_invalid()) return false;
    if (!incumbent || incumbent->is_invalid()) return true;
    return fitness_before(*candidate, *incumbent, minimize);
}

// The other rule, where a tie goes to the newcomer (a particle's personal best, a
// memetic neighbour against its parent): a candidate replaces an incumbent without
// fitness or with a NaN value whatever it is, and otherwise when its value is a number
// and it does not come after the incumbent in the fitness order.
inline bool equal_or_better_replaces(const std::optional<Fitness>& candidate, const std::optional<Fitness>& incumbent,
                                     bool minimize) {
    if (!incumbent || incumbent->is_invalid()) return true;
    if (!candidate || candidate->is_invalid()) return false;
    return !fitness_before(*incumbent, *candidate, minimize);
}

// Offers one candidate to the kept best: an absent best takes it whatever it is;
// otherwise it replaces the best when it displaces it. Copying into the kept best
// reuses the storage of the genome it held. Returns whether the best changed.
template <class G>
bool offer_best(std::optional<Individual<G>>& best, const Individual<G>& candidate, bool minimize) {
    if (!best) {
        best = candidate;
        return true;
    }
    if (!displaces_best(candidate.fitness, best->fitness, minimize)) return false;
    *best = candidate;
    return true;
}

// Offers every member of `members`, in order. Returns whether the best changed.
template <class G>
bool track_best(std::span<const Individual<G>> members, std::optional<Individual<G>>& best, bool minimize) {
    bool changed = false;
    for (const auto& member : members)
        if (offer_best(best, member, minimize)) changed = true;
    return changed;
}

namespace detail {
// The final arrangement of the positions 0 .. count - 1 that keep_best makes: the
// first min(n, count) are the survivors, best first, the rest the removed ones.
std::vector<std::size_t> keep_best_order(std::span<const std::optional<Fitness>* const> fitness, std::size_t n,
                                         bool minimize);
}  // namespace detail

// Keeps the n best individuals, sorted by the order (equals in their former order), and
// hands back the others. When at most half survive, only the survivors are sorted: the
// removed come out in the order the selection's swaps left them.
template <class G>
std::vector<Individual<G>> keep_best(std::vector<Individual<G>>& population, std::size_t n, bool minimize) {
    std::vector<const std::optional<Fitness>*> fitness;
    fitness.reserve(population.size());
    for (const auto& individual : population) fitness.push_back(&individual.fitness);
    const std::vector<std::size_t> order = detail::keep_best_order(fitness, n, minimize);
    const std::size_t keep = n < population.size() ? n : population.size();

    std::vector<Individual<G>> arranged;
    arranged.reserve(order.size());
    for (std::size_t i : order) arranged.push_back(std::move(population[i]));
    std::vector<Individual<G>> removed(std::make_move_iterator(arranged.begin() + static_cast<std::ptrdiff_t>(keep)),
                                      std::make_move_iterator(arranged.end()));
    arranged.resize(keep);
    population = std::move(arranged);
    return removed;
}

}  // namespace quorlane::population
