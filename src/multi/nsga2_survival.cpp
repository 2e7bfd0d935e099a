/*
 * Ranks points by non-dominated front and crowding distance, and makes NSGA-II's two decisions
 * from these: who survives and who becomes a parent. Both ranking functions turn the run-time
 * objective count into a compile-time K, sort once and then measure crowding front by front.
 * Survivor selection draws random numbers only when a front has to be split, and the tournament
 * draws a third number only on a full tie.
 */
#include "multi/nsga2_survival.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "internal_failure.hpp"
#include "multi/pareto/crowding.hpp"
#include "multi/pareto/sort.hpp"

namespace quorlane::multi::nsga2 {

void rank_points(std::span<const MultiFitness> points, const ObjectiveSenses& senses,
                 std::vector<std::uint64_t>& ranks, std::vector<double>& crowding) {
    with_objective_count(senses.size(), [&]<std::size_t K>() {
        const pareto::Fronts fronts = pareto::non_dominated_sort<K>(points, senses.head<K>());
        // Fronts list point positions, so results are scattered back into point order: fronts {2,
        // 0} and {1} give ranks 0, 1, 0.
        ranks.assign(points.size(), 0);
        crowding.assign(points.size(), 0.0);
        for (std::size_t h = 0; h < fronts.size(); ++h) {
            const std::vector<double> distances = pareto::crowding_distance<K>(points, fronts[h]);
            for (std::size_t k = 0; k < fronts[h].size(); ++k) {
                ranks[static_cast<std::size_t>(fronts[h][k])] = h;
                crowding[static_cast<std::size_t>(fronts[h][k])] = distances[k];
            }
        }
    });
}

std::vector<Chosen> choose_survivors(std::span<const MultiFitness> points, const ObjectiveSenses& senses,
                                     std::uint64_t population_size, StreamRng& rng) {
    std::vector<Chosen> chosen;
    chosen.reserve(static_cast<std::size_t>(population_size));
    with_objective_count(senses.size(), [&]<std::size_t K>() {
        const pareto::Fronts fronts = pareto::non_dominated_sort<K>(points, senses.head<K>());
        for (std::size_t h = 0; h < fronts.size() && chosen.size() < population_size; ++h) {
            const pareto::Front& front = fronts[h];
            const std::vector<double> distances = pareto::crowding_distance<K>(points, front);
            // The loop condition keeps this at 1 or more. For a population of 100 and fronts of
            // 60, 30 and 25, places is 100, 40, then 10, so the third front is split.
            const std::uint64_t places = population_size - chosen.size();
            if (front.size() <= places) {
                for (std::size_t k = 0; k < front.size(); ++k) chosen.push_back({front[k], h, distances[k]});
                continue;
            }
            std::vector<std::uint64_t> keys(front.size());
            // Every member of the split front gets its key before sorting, tied or not. The
            // comparison thus stays consistent, and the number of draws depends only on the
            // front's size.
            for (std::uint64_t& key : keys) key = rng.next_u64();
            std::vector<std::size_t> order(front.size());
            std::iota(order.begin(), order.end(), std::size_t{0});
            // Sorts positions within the front, not points, so distances and keys stay aligned
            // with it. Comparing integer keys instead of doubles gives a strict order for every
            // distance; if the random keys are equal too, the stable sort keeps front order.
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                const auto da = fitness_detail::total_order_key(distances[a]);
                const auto db = fitness_detail::total_order_key(distances[b]);
                if (da != db) return da > db;
                return keys[a] < keys[b];
            });
            // This fills the last places, which ends the loop over the fronts.
            for (std::size_t r = 0; r < places; ++r) chosen.push_back({front[order[r]], h, distances[order[r]]});
        }
    });
    return chosen;
}

std::uint64_t crowded_tournament(std::span<const std::uint64_t> ranks, std::span<const double> crowding,
                                 StreamRng& rng) {
    const std::uint64_t n = ranks.size();
    QUORLANE_ENSURE(n >= 2, "a tournament needs two members");
    const std::uint64_t i = rng.below(n);
    std::uint64_t j = rng.below(n - 1);
    // Skipping i keeps the two distinct without redrawing: with n = 5 and i = 2, draws 0, 1, 2, 3
    // become 0, 1, 3, 4.
    if (j >= i) ++j;
    if (ranks[i] < ranks[j]) return i;
    if (ranks[j] < ranks[i]) return j;
    QUORLANE_ENSURE(i < crowding.size() && j < crowding.size(), "every member has a crowding distance");
    if (crowding[i] > crowding[j]) return i;
    if (crowding[j] > crowding[i]) return j;
    return (rng.next_u64() >> 63) != 0 ? j : i;
}

}  // namespace quorlane::multi::nsga2
