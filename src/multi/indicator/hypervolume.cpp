#include "multi/indicator/hypervolume.hpp"

#include <algorithm>
#include <limits>

#include "multi/indicator/hypervolume_wfg.hpp"
#include "multi/indicator/total_order.hpp"

namespace quorlane::multi::indicator {
namespace {

using Pair = std::array<double, 2>;

bool pair_before(const Pair& a, const Pair& b) {
    const auto fa = order_key(a[0]), fb = order_key(b[0]);
    return fa != fb ? fa < fb : order_key(a[1]) < order_key(b[1]);
}

// The staircase area of pairs sorted by first value, ties by second: a pair below the
// current bound adds its rectangle to the right edge; any other is covered already.
double staircase(std::span<const Pair> sorted, double right, double top) {
    double bound = top, sum = 0;
    for (const auto& [x, y] : sorted)
        if (y < bound) {
            sum += (bound - y) * (right - x);
            bound = y;
        }
    return sum;
}

template <std::size_t K>
double slicing(std::span<Point<K>> points, std::size_t d, const Point<K>& ref, std::vector<std::vector<Point<K>>>& scratch) {
    const std::size_t n = points.size();
    switch (d) {
    case 0: return 0.0;
    case 1: {
        double best = 0.0;
        for (const auto& p : points) {
            const double v = ref[0] - p[0];
            if (v > best) best = v;
        }
        return best;
    }
    case 2: {
        stable_sort_by(points, [](const Point<K>& p) { return p[0]; }, [](const Point<K>& p) { return p[1]; });
        double bound = ref[1], sum = 0;
        for (const auto& p : points)
            if (p[1] < bound) {
                sum += (bound - p[1]) * (ref[0] - p[0]);
                bound = p[1];
            }
        return sum;
    }
    case 3: {
        if constexpr (K < 3) return 0.0;  // never asked for: d is at most K
        else {
        stable_sort_by(points, [](const Point<K>& p) { return p[2]; });
        std::vector<Pair> list;
        list.reserve(n);
        double volume = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Pair pair{points[i][0], points[i][1]};
            list.insert(std::upper_bound(list.begin(), list.end(), pair, pair_before), pair);
            const double h = (i + 1 < n ? points[i + 1][2] : ref[2]) - points[i][2];
            if (h > 0) volume += h * staircase(list, ref[0], ref[1]);
        }
        return volume;
        }
    }
    default: {
        const std::size_t last = d - 1;
        stable_sort_by(points, [last](const Point<K>& p) { return p[last]; });
        auto& level = scratch[d];
        double volume = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double h = (i + 1 < n ? points[i + 1][last] : ref[last]) - points[i][last];
            if (!(h > 0)) continue;
            // Every point whose last value is at most this one's; the copy is sorted
            // by the level below, so this level's order survives.
            level.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(i + 1));
            volume += h * slicing<K>(level, d - 1, ref, scratch);
        }
        return volume;
    }
    }
}

}  // namespace

template <std::size_t K>
std::vector<Point<K>> hypervolume_points(std::span<const Point<K>> front, const Point<K>& reference, Senses<K> senses) {
    const Point<K> ref = oriented<K>(reference, senses);
    std::vector<Point<K>> kept;
    for (const auto& p : front) {
        const Point<K> q = oriented<K>(p, senses);
        if (strictly_better<K>(q, ref)) kept.push_back(q);
    }
    return kept;
}

template <std::size_t K>
double hypervolume_slicing(std::span<Point<K>> points, std::size_t d, const Point<K>& reference) {
    std::vector<std::vector<Point<K>>> scratch(d + 1);
    return slicing<K>(points, d, reference, scratch);
}

template <std::size_t K>
double hypervolume(std::span<const Point<K>> front, const Point<K>& reference, Senses<K> senses) {
    auto kept = hypervolume_points<K>(front, reference, senses);
    if (kept.empty()) return 0.0;
    const Point<K> ref = oriented<K>(reference, senses);
    if constexpr (K <= 3) {
        return hypervolume_slicing<K>(kept, K, ref);
    } else {
        // A kept point has every side of its box positive, so one infinite side (an
        // infinite reference value or point value) makes the volume infinite; the
        // exclusive volumes would meet inf - inf.
        for (const auto& p : kept) {
            double box = 1.0;
            for (std::size_t j = 0; j < K; ++j) box *= ref[j] - p[j];
            if (box == std::numeric_limits<double>::infinity()) return box;
        }
        return hypervolume_wfg<K>(std::move(kept), ref);
    }
}

#define QUORLANE_INDICATOR_HYPERVOLUME(K)                                                                     \
    template std::vector<Point<K>> hypervolume_points<K>(std::span<const Point<K>>, const Point<K>&, Senses<K>); \
    template double hypervolume_slicing<K>(std::span<Point<K>>, std::size_t, const Point<K>&);               \
    template double hypervolume<K>(std::span<const Point<K>>, const Point<K>&, Senses<K>);
QUORLANE_INDICATOR_HYPERVOLUME(2)
QUORLANE_INDICATOR_HYPERVOLUME(3)
QUORLANE_INDICATOR_HYPERVOLUME(4)
QUORLANE_INDICATOR_HYPERVOLUME(5)
QUORLANE_INDICATOR_HYPERVOLUME(6)
#undef QUORLANE_INDICATOR_HYPERVOLUME

}  // namespace quorlane::multi::indicator
