#include "population.hpp"

#include <algorithm>
#include <numeric>

namespace quorlane::population::detail {

std::vector<std::size_t> keep_best_order(std::span<const std::optional<Fitness>* const> fitness, std::size_t n,
                                         bool minimize) {
    const std::size_t count = fitness.size();
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (n == 0) return order;

    auto beats = [&](std::size_t i, std::size_t j) { return compare(*fitness[i], *fitness[j], minimize) < 0; };
    if (n >= count || n > count / 2) {
        std::stable_sort(order.begin(), order.end(), beats);
        return order;
    }

    // At most half survive: choose the n best positions (among equals the lower
    // position wins) without sorting the whole population.
    std::vector<std::size_t> chosen;
    if (n == 1) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < count; ++i)
            if (beats(i, best)) best = i;
        chosen.push_back(best);
    } else if (n <= 16) {
        // A list of the best so far, kept sorted; a candidate goes after its equals.
        chosen.reserve(n + 1);
        for (std::size_t i = 0; i < count; ++i) {
            if (chosen.size() == n && !beats(i, chosen.back())) continue;
            auto at = std::find_if(chosen.begin(), chosen.end(), [&](std::size_t j) { return beats(i, j); });
            chosen.insert(at, i);
            if (chosen.size() > n) chosen.pop_back();
        }
    } else {
        chosen = order;
        auto by_order_then_position = [&](std::size_t i, std::size_t j) {
            const auto c = compare(*fitness[i], *fitness[j], minimize);
            return c < 0 || (c == 0 && i < j);
        };
        std::nth_element(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(n), chosen.end(),
                         by_order_then_position);
        chosen.resize(n);
    }
    std::sort(chosen.begin(), chosen.end());

    // The chosen move to the front in ascending former position; an unchosen
    // individual of the front takes the place its partner left.
    for (std::size_t k = 0; k < n; ++k) std::swap(order[k], order[chosen[k]]);
    std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), beats);
    return order;
}

}  // namespace quorlane::population::detail
