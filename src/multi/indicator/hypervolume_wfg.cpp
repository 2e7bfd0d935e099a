#include "multi/indicator/hypervolume_wfg.hpp"

#include <algorithm>
#include <span>

namespace quorlane::multi::indicator {
namespace {

using Pair = std::array<double, 2>;

// One limit-set buffer per dimension below the top; a level's buffer is read by the
// recursion below it while that recursion fills the next buffer down.
template <std::size_t D>
struct Levels : Levels<D - 1> {
    std::vector<Point<D>> limit;
};
template <>
struct Levels<2> {
    std::vector<Pair> stair;
    std::vector<std::size_t> by_third;  // the four-value level's points, by third value
};

// No NaN is left after the strict filter, so the plain comparison is the maximum.
inline double worse(double a, double b) { return a > b ? a : b; }

template <std::size_t D>
bool weakly_dominates(const Point<D>& a, const Point<D>& b) {
    for (std::size_t l = 0; l < D; ++l)
        if (a[l] > b[l]) return false;
    return true;
}

// Sorts lexicographically from the last value (then the first, second, ...) and drops
// every point weakly dominated by another, keeping the first of equal points. A point
// can only be dominated by one before it in this order, so one pass suffices.
template <std::size_t D>
void nondominated_by_last(std::vector<Point<D>>& points) {
    std::sort(points.begin(), points.end(), [](const Point<D>& a, const Point<D>& b) {
        if (a[D - 1] != b[D - 1]) return a[D - 1] < b[D - 1];
        for (std::size_t l = 0; l + 1 < D; ++l)
            if (a[l] != b[l]) return a[l] < b[l];
        return false;
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        bool dominated = false;
        // The newest kept points are the closest in the last value, the likeliest to dominate.
        for (std::size_t k = kept; k-- > 0;)
            if (weakly_dominates<D>(points[k], points[i])) {
                dominated = true;
                break;
            }
        if (!dominated) points[kept++] = points[i];
    }
    points.resize(kept);
}

template <std::size_t D>
double box(const Point<D>& p, const Point<D>& ref) {
    double v = 1.0;
    for (std::size_t l = 0; l < D; ++l) v *= ref[l] - p[l];
    return v;
}

// Points sorted by third value; dominated ones are welcome and add nothing. The 2-D
// staircase of the points so far (first value ascending, second strictly descending)
// and its area are updated point by point: a new point adds only the strips it
// uncovers and replaces the steps it dominates, so the area is a sum of positive terms.
// O(m log m) comparisons.
double sweep_3d(std::span<const Point<3>> points, const Point<3>& ref, std::vector<Pair>& stair) {
    stair.clear();
    double area = 0, volume = 0;
    const std::size_t m = points.size();
    for (std::size_t i = 0; i < m; ++i) {
        const double x = points[i][0], y = points[i][1];
        auto at = std::lower_bound(stair.begin(), stair.end(), x, [](const Pair& s, double v) { return s[0] < v; });
        const bool covered = (at != stair.begin() && (*(at - 1))[1] <= y) ||
                             (at != stair.end() && (*at)[0] == x && (*at)[1] <= y);
        if (!covered) {
            double top = at != stair.begin() ? (*(at - 1))[1] : ref[1];
            double left = x, added = 0;
            auto end = at;
            for (; end != stair.end() && (*end)[1] >= y; ++end) {
                added += ((*end)[0] - left) * (top - y);
                left = (*end)[0];
                top = (*end)[1];
            }
            added += ((end != stair.end() ? (*end)[0] : ref[0]) - left) * (top - y);
            area += added;
            if (end == at) stair.insert(at, Pair{x, y});
            else {
                *at = Pair{x, y};
                stair.erase(at + 1, end);
            }
        }
        const double h = (i + 1 < m ? points[i + 1][2] : ref[2]) - points[i][2];
        volume += area * h;
    }
    return volume;
}

// The hypervolume of points sorted by value D - 1 (D >= 4), mutually non-dominated.
template <std::size_t D, class Workspace>
double exclusive_sum(std::span<const Point<D>> points, const Point<D>& ref, Workspace& ws) {
    constexpr std::size_t E = D - 1;
    const std::size_t m = points.size();
    if (m == 1) return box<D>(points[0], ref);
    if (m == 2) {
        Point<D> both;
        for (std::size_t l = 0; l < D; ++l) both[l] = worse(points[0][l], points[1][l]);
        return box<D>(points[0], ref) + box<D>(points[1], ref) - box<D>(both, ref);
    }
    auto& limit = static_cast<Levels<E>&>(ws).limit;
    Point<E> sub_ref;
    for (std::size_t l = 0; l < E; ++l) sub_ref[l] = ref[l];
    double volume = 0;
    if constexpr (E == 3) {
        // Raising the earlier points to p keeps their order by third value (those at or
        // below p's all land on p's), so a list kept in that order gives the limit set
        // ready for the sweep, which copes with dominated points itself.
        auto& by_third = ws.by_third;
        by_third.clear();
        for (std::size_t j = 0; j < m; ++j) {
            const auto& p = points[j];
            limit.clear();
            for (std::size_t k : by_third)
                limit.push_back({worse(points[k][0], p[0]), worse(points[k][1], p[1]), worse(points[k][2], p[2])});
            double exclusive = box<E>({p[0], p[1], p[2]}, sub_ref);
            if (!limit.empty()) exclusive -= sweep_3d(limit, sub_ref, ws.stair);
            volume += (ref[D - 1] - p[D - 1]) * exclusive;
            by_third.insert(std::upper_bound(by_third.begin(), by_third.end(), p[2],
                                             [&](double v, std::size_t k) { return v < points[k][2]; }),
                            j);
        }
    } else {
        for (std::size_t j = 0; j < m; ++j) {
            const auto& p = points[j];
            Point<E> own;
            for (std::size_t l = 0; l < E; ++l) own[l] = p[l];
            limit.clear();
            bool covered = false;
            for (std::size_t k = 0; k < j && !covered; ++k) {
                Point<E> q;
                bool same = true;
                for (std::size_t l = 0; l < E; ++l) {
                    q[l] = worse(points[k][l], p[l]);
                    same = same && q[l] == p[l];
                }
                // An earlier point covering this one in the lower values leaves it
                // nothing of its own.
                covered = same;
                limit.push_back(q);
            }
            if (covered) continue;
            double exclusive = box<E>(own, sub_ref);
            if (!limit.empty()) {
                // Sorting and filtering keeps the limit sets small: on real fronts most
                // raised points are dominated by another.
                nondominated_by_last<E>(limit);
                exclusive -= exclusive_sum<E>(std::span<const Point<E>>(limit), sub_ref, ws);
            }
            volume += (ref[D - 1] - p[D - 1]) * exclusive;
        }
    }
    return volume;
}

}  // namespace

template <std::size_t K>
double hypervolume_wfg(std::vector<Point<K>> points, const Point<K>& reference) {
    static_assert(K >= 4 && K <= 6);
    if (points.empty()) return 0.0;
    nondominated_by_last<K>(points);
    Levels<K - 1> ws;
    return exclusive_sum<K>(std::span<const Point<K>>(points), reference, ws);
}

template double hypervolume_wfg<4>(std::vector<Point<4>>, const Point<4>&);
template double hypervolume_wfg<5>(std::vector<Point<5>>, const Point<5>&);
template double hypervolume_wfg<6>(std::vector<Point<6>>, const Point<6>&);

}  // namespace quorlane::multi::indicator
