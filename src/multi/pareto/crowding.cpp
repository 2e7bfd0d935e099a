#include "multi/pareto/crowding.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

namespace quorlane::multi::pareto {

template <std::size_t K>
std::vector<double> crowding_distance(std::span<const MultiFitness> points, std::span<const std::uint64_t> front) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::size_t m = front.size();
    std::vector<double> distance(m, 0.0);
    for (std::uint64_t i : front)
        if (points[i].is_invalid()) return distance;
    if (m <= 2) {
        std::fill(distance.begin(), distance.end(), inf);
        return distance;
    }

    // The position list is kept from one objective to the next: re-sorting a nearly
    // sorted list is cheap, and the (value, position) order is total either way.
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<double> values(m);
    for (std::size_t j = 0; j < K; ++j) {
        for (std::size_t p = 0; p < m; ++p) values[p] = points[front[p]].values[j];
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const auto ka = fitness_detail::total_order_key(values[a]);
            const auto kb = fitness_detail::total_order_key(values[b]);
            return ka != kb ? ka < kb : a < b;
        });
        const double range = values[order[m - 1]] - values[order[0]];
        // An infinite or NaN range would turn every gap into 0 or NaN.
        if (!(range > 0 && range < inf)) continue;
        distance[order[0]] = inf;
        distance[order[m - 1]] = inf;
        for (std::size_t t = 1; t + 1 < m; ++t)
            distance[order[t]] = (values[order[t + 1]] - values[order[t - 1]]) / range + distance[order[t]];
    }
    return distance;
}

#define QUORLANE_PARETO_CROWDING(K)                                                                          \
    template std::vector<double> crowding_distance<K>(std::span<const MultiFitness>, std::span<const std::uint64_t>);
QUORLANE_PARETO_CROWDING(2)
QUORLANE_PARETO_CROWDING(3)
QUORLANE_PARETO_CROWDING(4)
QUORLANE_PARETO_CROWDING(5)
QUORLANE_PARETO_CROWDING(6)
#undef QUORLANE_PARETO_CROWDING

}  // namespace quorlane::multi::pareto
