/*
 * Splits the volume a front dominates into the part each point adds alone, reducing every case
 * above one value to 2-D areas. hypervolume_contributions orients and filters a whole front and
 * passes it to exclusive_contributions, which solves one and two values directly, sweeps three
 * through sweep_third and recurses on the last value beyond that. From three values up, each
 * slab's lower contributions are multiplied by its height and summed per point. For repeated
 * removals, contributions prepares a sorted ContributionState once, and
 * hypervolume_contributions_3d runs the same sweep over whatever `kept` still holds.
 */
#include "multi/indicator/contributions.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "multi/indicator/total_order.hpp"

namespace quorlane::multi::indicator {
namespace {

// First value, then second, both compared through order_key. sweep_third inserts by this order,
// and contributions_2d relies on it to find its groups.
bool pair_precedes(const Pair& a, const Pair& b) {
    const auto fa = order_key(a[0]), fb = order_key(b[0]);
    return fa != fb ? fa < fb : order_key(a[1]) < order_key(b[1]);
}

// Index list 0..m-1.
std::vector<std::size_t> positions(std::size_t m) {
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), std::size_t{0});
    return order;
}

// The sweep on the third value shared by the free function and the K = 3 state: `order`
// lists the points by third value; `list` and `list_index` are emptied and refilled.
template <class ThirdOf, class PairOf, class Add>
void sweep_third(std::span<const std::uint64_t> order, const Pair& reference_2d, double reference_third,
                 std::vector<Pair>& list, std::vector<std::uint64_t>& list_index, std::vector<double>& buffer,
                 ThirdOf&& third_of, PairOf&& pair_of, Add&& add) {
    // Clearing keeps the capacity, so lists reserved for every kept point are refilled without
    // allocating.
    list.clear();
    list_index.clear();
    const std::size_t m = order.size();
    for (std::size_t t = 0; t < m; ++t) {
        const Pair pair = pair_of(order[t]);
        // An equal pair goes after those already present. The index list receives its entry at the
        // same offset, so list_index[j] names the point behind list[j]; the offset is taken first
        // because list.insert can invalidate `at`.
        const auto at = std::upper_bound(list.begin(), list.end(), pair, pair_precedes);
        list_index.insert(list_index.begin() + (at - list.begin()), order[t]);
        list.insert(at, pair);
        // The slab reaches from this third value to the next, or to the reference after the last
        // point. With (1,2,0), (2,1,1) and reference (3,3,3), the first slab has height 1 and
        // gives the first point 2; the second has height 2 and gives each point 1 * 2, so the
        // totals are 4 and 2.
        const double h = (t + 1 < m ? third_of(order[t + 1]) : reference_third) - third_of(order[t]);
        // Equal third values give height 0 and equal infinities give NaN; both skip the slab, but
        // the point stays in the list and counts in the next slab with a positive height.
        if (!(h > 0)) continue;
        if (buffer.size() < list.size()) buffer.resize(list.size());
        contributions_2d(list, reference_2d, buffer);
        // Skipping zero areas also keeps 0 * inf, which is NaN, out of the sums when the slab is
        // infinitely high.
        for (std::size_t j = 0; j < list.size(); ++j)
            if (buffer[j] > 0) add(list_index[j], buffer[j] * h);
    }
}

}  // namespace

// Only group leaders can own area; the other slots keep the 0 filled in first. For (1,3), (2,4),
// (3,1) and reference (5,5), the first leader has the box (5 - 3) * (3 - 1) = 4, of which (2,4)
// covers 1, leaving 3; (2,4) gets 0 and (3,1) gets (3 - 1) * (5 - 3) = 4. Of two equal pairs the
// second covers the first's whole box, so both get 0.
void contributions_2d(std::span<const Pair> pairs, const Pair& reference, std::span<double> out) {
    const std::size_t m = pairs.size();
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(m), 0.0);
    double top = reference[1];
    std::size_t k = 0;
    while (k < m) {
        const auto [x, y] = pairs[k];
        // The group: the leader and the pairs after it that it weakly dominates.
        std::size_t end = k + 1;
        while (end < m && pairs[end][1] >= y) ++end;
        // The next leader has a smaller second value, so from its first value onwards it dominates
        // all that this leader does.
        const double right = end < m ? pairs[end][0] : reference[0];
        // Followers come by rising first value, so only one that drops below `edge` covers
        // something new, namely the strip between the two heights up to `right`.
        double covered = 0, edge = top;
        for (std::size_t g = k + 1; g < end; ++g) {
            const auto [a, b] = pairs[g];
            if (a >= right) break;
            if (b < edge) {
                covered += (edge - b) * (right - a);
                edge = b;
            }
        }
        double v = (top - y) * (right - x) - covered;
        // inf - inf or 0 * inf, from an infinite reference value.
        if (std::isnan(v))
            v = exclusive_area_stepwise(pairs.subspan(k, end - k), right, top);
        out[k] = v;
        // Area at or above this leader's second value is shared with it for all later groups, so
        // their boxes end here.
        top = y;
        k = end;
    }
}

// Cuts the leader's box into vertical strips at each follower that lowers the ceiling `cy`. The
// group (1,3), (2,4) with right 3 and top 5 gives (5 - 3) * 1 + (4 - 3) * 1 = 3, as the direct
// formula does.
double exclusive_area_stepwise(std::span<const Pair> group, double right, double top) {
    const auto [x0, y0] = group[0];
    double cx = x0, cy = top, sum = 0;
    for (std::size_t g = 1; g < group.size(); ++g) {
        const auto [a, b] = group[g];
        if (a >= right) break;
        if (b < cy) {
            // The strict tests drop strips without width or height, so an infinite side is never
            // multiplied by 0.
            if (y0 < cy && cx < a) sum += (cy - y0) * (a - cx);
            cy = b;
            cx = a;
        }
    }
    if (y0 < cy && cx < right) sum += (cy - y0) * (right - cx);
    return sum;
}

template <std::size_t K>
std::vector<double> exclusive_contributions(std::span<const Point<K>> points, const Point<K>& reference, std::size_t n) {
    const std::size_t m = points.size();
    std::vector<double> result(m, 0.0);
    if (m == 0) return result;
    auto order = positions(m);
    std::span<std::size_t> sorted(order);
    if (n == 1) {
        stable_sort_by(sorted, [&](std::size_t i) { return points[i][0]; });
        // With one value only the smallest point owns anything, up to the runner-up: 2 and 5
        // against reference 9 give 3 and 0, while 2 alone gives 7.
        const double best = points[order[0]][0];
        const double next = m > 1 ? points[order[1]][0] : reference[0];
        // Two equal infinities give 0, not NaN.
        result[order[0]] = next == best ? 0.0 : next - best;
    } else if (n == 2) {
        stable_sort_by(sorted, [&](std::size_t i) { return points[i][0]; }, [&](std::size_t i) { return points[i][1]; });
        std::vector<Pair> pairs;
        pairs.reserve(m);
        for (std::size_t i : order) pairs.push_back({points[i][0], points[i][1]});
        std::vector<double> out(m);
        contributions_2d(pairs, {reference[0], reference[1]}, out);
        // `out` follows the sorted order; `order` takes each area back to its input position.
        for (std::size_t j = 0; j < m; ++j) result[order[j]] = out[j];
    } else if (n == 3) {
        if constexpr (K >= 3) {
            stable_sort_by(sorted, [&](std::size_t i) { return points[i][2]; });
            std::vector<std::uint64_t> by_third(order.begin(), order.end());
            std::vector<Pair> list;
            std::vector<std::uint64_t> list_index;
            std::vector<double> buffer(m);
            list.reserve(m);
            list_index.reserve(m);
            sweep_third(
                by_third, {reference[0], reference[1]}, reference[2], list, list_index, buffer,
                [&](std::uint64_t i) { return points[i][2]; },
                [&](std::uint64_t i) { return Pair{points[i][0], points[i][1]}; },
                [&](std::uint64_t i, double v) { result[i] += v; });
        }
    } else {
        const std::size_t last = n - 1;
        stable_sort_by(sorted, [&](std::size_t i) { return points[i][last]; });
        std::vector<Point<K>> slab;
        std::vector<std::size_t> slab_index;
        slab.reserve(m);
        slab_index.reserve(m);
        for (std::size_t t = 0; t < m; ++t) {
            // The slab list is never cleared: each slab holds every point whose value
            // n - 1 is at most the current one.
            slab.push_back(points[order[t]]);
            slab_index.push_back(order[t]);
            const double h = (t + 1 < m ? points[order[t + 1]][last] : reference[last]) - points[order[t]][last];
            if (!(h > 0)) continue;
            // The recursion sorts its own index list and leaves `slab` as it is, so c[j] belongs
            // to slab[j] and slab_index[j] leads back to the caller's position.
            const auto c = exclusive_contributions<K>(slab, reference, n - 1);
            for (std::size_t j = 0; j < slab.size(); ++j)
                if (c[j] > 0) result[slab_index[j]] += c[j] * h;
        }
    }
    return result;
}

template <std::size_t K>
std::vector<double> hypervolume_contributions(std::span<const Point<K>> front, const Point<K>& reference,
                                              Senses<K> senses) {
    const Point<K> ref = oriented<K>(reference, senses);
    const auto kept = better_than_reference<K>(front, ref, senses);
    std::vector<double> result(front.size(), 0.0);
    if (kept.empty()) return result;
    std::vector<Point<K>> points;
    points.reserve(kept.size());
    for (std::uint64_t i : kept) points.push_back(oriented<K>(front[i], senses));
    const auto c = exclusive_contributions<K>(points, ref, K);
    // `c` is numbered by kept position, so it is scattered back to front positions; filtered
    // points keep their 0.
    for (std::size_t j = 0; j < kept.size(); ++j) result[kept[j]] = c[j];
    return result;
}

template <std::size_t K>
std::vector<Pair> points_by_index(std::span<const Point<K>> points, std::span<const std::uint64_t> indices) {
    std::vector<Pair> pairs;
    pairs.reserve(indices.size());
    for (std::uint64_t i : indices) pairs.push_back({points[i][0], points[i][1]});
    return pairs;
}

// The sweep adds slab by slab, so the old sums must be zeroed first; this also leaves 0 for
// members deleted from `kept`. The returned reference is to the state's own list, which the next
// call overwrites.
const std::vector<double>& hypervolume_contributions_3d(ContributionState<3>& state) {
    std::fill(state.result.begin(), state.result.end(), 0.0);
    sweep_third(
        state.kept, {state.reference[0], state.reference[1]}, state.reference[2], state.pairs, state.pair_indices,
        state.buffer, [&](std::uint64_t i) { return state.points[i][2]; },
        [&](std::uint64_t i) { return Pair{state.points[i][0], state.points[i][1]}; },
        [&](std::uint64_t i, double v) { state.result[i] += v; });
    return state.result;
}

#define QUORLANE_INDICATOR_CONTRIBUTIONS(K)                                                                   \
    template std::vector<double> hypervolume_contributions<K>(std::span<const Point<K>>, const Point<K>&,       \
                                                              Senses<K>);                                     \
    template std::vector<double> exclusive_contributions<K>(std::span<const Point<K>>, const Point<K>&, std::size_t); \
    template std::vector<Pair> points_by_index<K>(std::span<const Point<K>>, std::span<const std::uint64_t>);
QUORLANE_INDICATOR_CONTRIBUTIONS(2)
QUORLANE_INDICATOR_CONTRIBUTIONS(3)
QUORLANE_INDICATOR_CONTRIBUTIONS(4)
QUORLANE_INDICATOR_CONTRIBUTIONS(5)
QUORLANE_INDICATOR_CONTRIBUTIONS(6)
#undef QUORLANE_INDICATOR_CONTRIBUTIONS

}  // namespace quorlane::multi::indicator

namespace quorlane::multi::sms_emoa {

template <std::size_t K>
indicator::ContributionState<K> contributions(std::vector<indicator::Point<K>> points,
                                              const indicator::Point<K>& reference) {
    using namespace indicator;
    ContributionState<K> state;
    state.points = std::move(points);
    state.reference = reference;
    // Runs on the moved-in points, which are oriented already, so no senses are passed.
    state.kept = better_than_reference<K>(state.points, reference);
    std::span<std::uint64_t> kept(state.kept);
    const auto& p = state.points;
    if constexpr (K == 2) {
        stable_sort_by(kept, [&](std::uint64_t i) { return p[i][0]; }, [&](std::uint64_t i) { return p[i][1]; });
        state.sorted_pairs = points_by_index<K>(state.points, state.kept);
    } else {
        stable_sort_by(kept, [&](std::uint64_t i) { return p[i][2]; });
    }
    // Sized for the full kept list, which is enough for every later sweep as long as `kept` only
    // shrinks. `result` is indexed by front position instead and needs a slot per point.
    state.pairs.reserve(state.kept.size());
    state.pair_indices.reserve(state.kept.size());
    state.buffer.assign(state.kept.size(), 0.0);
    state.result.assign(state.points.size(), 0.0);
    return state;
}

template indicator::ContributionState<2> contributions<2>(std::vector<indicator::Point<2>>, const indicator::Point<2>&);
template indicator::ContributionState<3> contributions<3>(std::vector<indicator::Point<3>>, const indicator::Point<3>&);

}  // namespace quorlane::multi::sms_emoa
