/*
 * Reduces a merged set of evaluated points to the survivors of one generation. With no more
 * feasible points than places, survive keeps them and fills up with the least violating others;
 * otherwise it accepts whole fronts and cuts the first one that does not fit. For that cut the
 * objectives are turned to minimisation, scaled between the ideal and nadir points, and tied to
 * their nearest reference direction, after which niching fills the thinly populated directions
 * first. The ideal, worst and extreme points live in the caller's ReferencePoints and must be
 * updated before nadir reads them. Fronts index the feasible list, so positions are mapped back at
 * the end.
 */
#include "multi/nsga3/survival.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "internal_failure.hpp"
#include "multi/pareto/sort.hpp"
#include "rng/random_keys.hpp"

namespace quorlane::multi::nsga3 {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Below this a translated value counts as 0 in the achievement value; off-axis terms
// weigh a million times more, so an extreme point lies close to its own axis.
constexpr double achievement_floor = 0.001;
constexpr double off_axis_weight = 1000000.0;
// Serves twice in nadir: an intercept has to exceed it to be accepted, and an objective whose
// range does not exceed it counts as flat.
constexpr double least_intercept = 1e-6;
// How far a row times the solution may lie from 1 before intercepts rejects the solution.
constexpr double plane_tolerance = 1.001e-5;
// Stands in for a range of exactly 0 when associate normalises, to avoid dividing by 0.
constexpr double zero_range = 1e-12;
// Between these two bounds a squared length is inverted for the quick test in associate; outside
// them the shortcut is switched off and distances are measured in full.
constexpr double tiny_square = 1e-120;
constexpr double huge_square = 1e120;

// The largest weighted distance from the ideal point, where smaller means closer to the given
// axis. For a translated point (3, 0.0005), axis 0 gives max(3, 0) = 3, while axis 1 gives 3 *
// 1000000 = 3000000.
template <std::size_t K>
double achievement(const Point<K>& p, const Point<K>& ideal, std::size_t axis) {
    double value = -infinity;
    for (std::size_t i = 0; i < K; ++i) {
        const double d = p[i] - ideal[i];
        const double term = d < achievement_floor ? 0.0 : d * (i == axis ? 1.0 : off_axis_weight);
        if (term > value) value = term;  // a NaN term never wins
    }
    return value;
}

// Adds strictly from axis 0 upwards, so the rounding is the same wherever it is used. It starts
// from the first product, so K must be at least 1.
template <std::size_t K>
double dot(const Point<K>& a, const Point<K>& b) {
    double sum = a[0] * b[0];
    for (std::size_t k = 1; k < K; ++k) sum = sum + a[k] * b[k];
    return sum;
}

}  // namespace

// Positions come out ascending, which survive relies on when it reads feasible positions as
// population positions.
template <std::size_t K>
Positions feasible_indices(std::span<const MultiFitness<K>> points) {
    Positions out;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (is_feasible(points[i])) out.push_back(i);
    return out;
}

template <std::size_t K>
Positions infeasible_indices(std::span<const MultiFitness<K>> points) {
    Positions out;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!is_feasible(points[i])) out.push_back(i);
    return out;
}

// Orders by violation, then by random key, then by position through the stable sort. Positions 4,
// 6, 9 with violations 2, 0.5, 0.5 and keys 7, 30, 12 come out as 9, 6, 4.
template <std::size_t K>
Positions fill_order(std::span<const MultiFitness<K>> points, std::span<const std::uint64_t> infeasible,
                     std::span<const std::uint64_t> keys) {
    QUORLANE_ENSURE(keys.size() == infeasible.size(), "one tie key per infeasible member");
    std::vector<std::int64_t> order_keys(infeasible.size());
    for (std::size_t a = 0; a < infeasible.size(); ++a) {
        QUORLANE_ENSURE(infeasible[a] < points.size(), "an infeasible position lies within the points");
        // An integer key gives NaN and the infinities a definite place, so the comparison stays a
        // valid ordering for the sort.
        order_keys[a] = fitness_detail::total_order_key(violation_key(points[infeasible[a]]));
    }
    std::vector<std::uint64_t> order(infeasible.size());
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    // by_violation_then_key
    std::stable_sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) {
        if (order_keys[a] != order_keys[b]) return order_keys[a] < order_keys[b];
        return keys[a] < keys[b];
    });
    // Until here order held places in the infeasible list; this turns them into positions in
    // points.
    for (std::uint64_t& p : order) p = infeasible[p];
    return order;
}

// Negating maximised objectives lets the rest of the selection treat smaller as better: a
// maximised 5 becomes -5.
template <std::size_t K>
std::vector<Point<K>> oriented_objectives(std::span<const MultiFitness<K>> points, Senses<K> senses) {
    std::vector<Point<K>> out;
    out.reserve(points.size());
    for (const MultiFitness<K>& point : points) {
        Point<K> v = point.values;
        for (std::size_t k = 0; k < K; ++k)
            if (senses[k] == Objective::Maximize) v[k] = -v[k];  // a sign flip: 0 gives -0
        out.push_back(v);
    }
    return out;
}

template <std::size_t K>
std::vector<Point<K>> oriented_objectives_at(std::span<const std::uint64_t> positions,
                                             std::span<const MultiFitness<K>> points, Senses<K> senses) {
    for (std::uint64_t p : positions) QUORLANE_ENSURE(p < points.size(), "an oriented position lies within the points");
    return pareto::signed_objectives<K>(positions, points, senses);
}

// The copies are renumbered from 0, so fronts sorted from them hold places in positions rather
// than positions in points.
template <std::size_t K>
std::vector<MultiFitness<K>> gather_evaluations(std::span<const std::uint64_t> positions,
                                                std::span<const MultiFitness<K>> points) {
    std::vector<MultiFitness<K>> out;
    out.reserve(positions.size());
    for (std::uint64_t p : positions) {
        QUORLANE_ENSURE(p < points.size(), "a gathered position lies within the points");
        out.push_back(points[p]);
    }
    return out;
}

// Lowers the ideal and raises the worst point over all given points, then picks one extreme point
// per axis from the old extremes and the first front. The ideal comes first because the
// achievement values are measured from it. These bounds carry over between selections, so they can
// describe members that have since died out.
template <std::size_t K>
void update_ideal_and_extremes(ReferencePoints<K>& reference, std::span<const Point<K>> points,
                               std::span<const std::uint64_t> first_front) {
    for (const Point<K>& p : points)
        for (std::size_t i = 0; i < K; ++i) {
            reference.ideal[i] = min_skipping_nan(reference.ideal[i], p[i]);
            reference.worst[i] = max_skipping_nan(reference.worst[i], p[i]);
        }
    // The previous extremes compete first, so a tie keeps them.
    std::vector<Point<K>> candidates;
    candidates.reserve(first_front.size() + (reference.extremes ? K : 0));
    if (reference.extremes) candidates.insert(candidates.end(), reference.extremes->begin(), reference.extremes->end());
    for (std::uint64_t f : first_front) {
        QUORLANE_ENSURE(f < points.size(), "a first-front position lies within the points");
        candidates.push_back(points[f]);
    }
    // Holds if either the front is non-empty or earlier extremes exist; survive passes the first
    // front of a non-empty feasible set.
    QUORLANE_ENSURE(!candidates.empty(), "an extreme point has a candidate");
    std::array<Point<K>, K> chosen;
    for (std::size_t j = 0; j < K; ++j) {
        std::size_t best = 0;
        double best_value = achievement(candidates[0], reference.ideal, j);
        for (std::size_t c = 1; c < candidates.size(); ++c) {
            const double value = achievement(candidates[c], reference.ideal, j);
            // The strict comparison keeps the earlier candidate on a tie. One point may win
            // several axes, which makes the rows in intercepts linearly dependent.
            if (best_value > value) {
                best = c;
                best_value = value;
            }
        }
        chosen[j] = candidates[best];
    }
    reference.extremes = chosen;
}

// Moves the ideal point to the origin, where the plane through the extremes can be written as row
// * x = 1.
template <std::size_t K>
std::array<Point<K>, K> translate(const std::array<Point<K>, K>& extremes, const Point<K>& ideal) {
    std::array<Point<K>, K> rows;
    for (std::size_t j = 0; j < K; ++j)
        for (std::size_t i = 0; i < K; ++i) rows[j][i] = extremes[j][i] - ideal[i];
    return rows;
}

// Solves row * x = 1 for all rows by Gaussian elimination with row pivoting. The result holds
// reciprocals of the axis intercepts: rows (2, 0) and (0, 4) give x = (0.5, 0.25), so the plane
// cuts the axes at 2 and 4. Returns nothing if no usable plane exists.
template <std::size_t K>
std::optional<Point<K>> intercepts(const std::array<Point<K>, K>& rows) {
    std::array<std::array<double, K + 1>, K> a;
    for (std::size_t j = 0; j < K; ++j) {
        for (std::size_t k = 0; k < K; ++k) a[j][k] = rows[j][k];
        // The extra column is the right-hand side; the elimination loop runs to k = K so that it
        // is transformed too.
        a[j][K] = 1.0;
    }
    for (std::size_t d = 0; d < K; ++d) {
        // The largest magnitude in the total order (a NaN above +inf), the last of equals.
        std::size_t pivot = d;
        for (std::size_t r = d + 1; r < K; ++r)
            if (!(fitness_detail::total_order_key(std::fabs(a[r][d])) <
                  fitness_detail::total_order_key(std::fabs(a[pivot][d]))))
                pivot = r;
        const double p = a[pivot][d];
        // A zero pivot means dependent rows, such as one point being extreme on two axes. NaN
        // ranks highest in the pivot search, so it surfaces here and ends the solve.
        if (p == 0 || !std::isfinite(p)) return std::nullopt;
        if (pivot != d) std::swap(a[pivot], a[d]);
        for (std::size_t j = d + 1; j < K; ++j) {
            const double factor = a[j][d] / a[d][d];
            for (std::size_t k = d; k <= K; ++k) {
                const double product = a[d][k] * factor;
                a[j][k] = a[j][k] - product;
            }
        }
    }
    Point<K> x{};
    // Back substitution from the last unknown; the decrement inside the condition lets an unsigned
    // index reach 0 and stop.
    for (std::size_t i = K; i-- > 0;) {
        // Adding to -0.0 leaves any number unchanged, including a negative zero, which a start at
        // +0.0 would not.
        double s = -0.0;
        for (std::size_t k = i + 1; k < K; ++k) s = s + a[i][k] * x[k];
        x[i] = (a[i][K] - s) / a[i][i];
    }
    // Checks the solution against the untouched rows, since a was overwritten by the elimination.
    // This catches nearly dependent rows whose pivots were small but not 0.
    for (const Point<K>& row : rows) {
        double sum = -0.0;
        for (std::size_t k = 0; k < K; ++k) sum = sum + row[k] * x[k];
        if (sum != sum || std::fabs(sum - 1.0) > plane_tolerance) return std::nullopt;
    }
    for (double v : x)
        if (!std::isfinite(v)) return std::nullopt;
    return x;
}

// Estimates the upper end of each objective's range. It uses the intercepts of the extreme plane,
// capped by the worst value seen, and falls back to the worst of the first front if they are
// unusable.
template <std::size_t K>
Point<K> nadir(const ReferencePoints<K>& reference, std::span<const Point<K>> points,
               std::span<const std::uint64_t> first_front) {
    Point<K> front_worst;
    Point<K> all_worst;
    front_worst.fill(-infinity);
    all_worst.fill(-infinity);
    for (std::uint64_t f : first_front) {
        QUORLANE_ENSURE(f < points.size(), "a first-front position lies within the points");
        for (std::size_t i = 0; i < K; ++i) front_worst[i] = max_skipping_nan(front_worst[i], points[f][i]);
    }
    for (const Point<K>& p : points)
        for (std::size_t i = 0; i < K; ++i) all_worst[i] = max_skipping_nan(all_worst[i], p[i]);
    QUORLANE_ENSURE(reference.extremes.has_value(), "normalized before");

    const Point<K>& ideal = reference.ideal;
    const std::optional<Point<K>> b = intercepts<K>(translate<K>(*reference.extremes, ideal));
    bool accepted = b.has_value();
    // Rejects the whole plane if one intercept is negative or tiny. A reciprocal of +0 gives an
    // infinite intercept, which passes and is then capped by the worst point.
    for (std::size_t i = 0; accepted && i < K; ++i) accepted = 1.0 / (*b)[i] > least_intercept;
    Point<K> n;
    if (accepted) {
        // With ideal 1, reciprocal 0.25 and worst 4, the intercept lies at 1 + 4 = 5 and is cut to
        // 4.
        for (std::size_t i = 0; i < K; ++i) n[i] = min_skipping_nan(ideal[i] + 1.0 / (*b)[i], reference.worst[i]);
    } else {
        n = front_worst;
    }
    // An objective without range would divide by (almost) nothing.
    for (std::size_t i = 0; i < K; ++i)
        if (n[i] - ideal[i] <= least_intercept) n[i] = all_worst[i];
    return n;
}

template <std::size_t K>
std::vector<DirectionNorm> direction_norms(const Directions<K>& directions) {
    std::vector<DirectionNorm> norms;
    norms.reserve(directions.size());
    for (const auto& w : directions) {
        const double q = dot<K>(w, w);
        // An infinite inverse makes the skip test in associate fail, so such a direction is
        // measured in full.
        norms.push_back({q, tiny_square <= q && q <= huge_square ? 1.0 / q : infinity});
    }
    return norms;
}

// Finds the direction whose line through the origin lies nearest to the normalised point, and the
// distance to it. By Pythagoras the squared distance is about s - h * h / q, which rules out
// directions cheaply before the exact residual is computed. If no distance is below infinity, the
// result is direction 0 with infinity.
template <std::size_t K>
std::pair<std::uint64_t, double> associate(const Directions<K>& directions, const Point<K>& point,
                                           const Point<K>& z, const Point<K>& n, std::span<const DirectionNorm> norms) {
    // The slack covers the rounding of the estimate s - h²/q against the measured distance.
    constexpr double slack = static_cast<double>(K + 2) * 0x1p-50;
    Point<K> x;
    for (std::size_t k = 0; k < K; ++k) {
        double d = n[k] - z[k];
        if (d == 0) d = zero_range;
        x[k] = (point[k] - z[k]) / d;
    }
    const double s = dot<K>(x, x);
    // Lowered a little so that rounding cannot skip a direction that is really nearer. For a tiny
    // s the bound is -infinity, and nothing is skipped.
    const double bound = s >= tiny_square ? s - (slack * s) : s - infinity;
    std::uint64_t best = 0;
    double best_square = infinity;
    double best_distance = infinity;
    // Starts at -infinity, or NaN for an infinite bound; both make the first skip test fail.
    double cutoff = bound + (-infinity);
    const std::size_t count = std::min(directions.size(), norms.size());
    for (std::size_t j = 0; j < count; ++j) {
        const Point<K>& w = directions[j];
        const double h = dot<K>(x, w);
        // For x = (3, 1), direction (1, 0) leaves a squared distance of 1 and a cutoff just under
        // 10 - 1 = 9. Direction (0, 1) then has h * h / q = 1, so it is skipped.
        if (cutoff > (h * h) * norms[j].inverse) continue;
        const double t = h / norms[j].squared;
        double d2 = 0;
        for (std::size_t k = 0; k < K; ++k) {
            const double r = x[k] - t * w[k];
            d2 = k == 0 ? r * r : d2 + r * r;
        }
        // Squares are compared first to save the root. The roots are compared as well, because two
        // different squares can round to the same distance, and then the earlier direction stays.
        if (d2 < best_square) {
            const double distance = std::sqrt(d2);
            if (distance < best_distance) {
                best = j;
                best_square = d2;
                best_distance = distance;
                cutoff = bound - d2;
            }
        }
    }
    return {best, best_distance};
}

// Records keep the order of positions; niching refers to them by their place in this list.
template <std::size_t K>
std::vector<Association> associate_all(std::span<const std::uint64_t> positions, const Directions<K>& directions,
                                       std::span<const Point<K>> points, const Point<K>& z, const Point<K>& n,
                                       std::span<const DirectionNorm> norms) {
    std::vector<Association> records;
    records.reserve(positions.size());
    for (std::uint64_t p : positions) {
        QUORLANE_ENSURE(p < points.size(), "an associated position lies within the points");
        const auto [direction, distance] = associate<K>(directions, points[p], z, n, norms);
        records.push_back({p, direction, distance});
    }
    return records;
}

// Fisher-Yates from the back: a list of n takes n - 1 bounded draws, and an empty or
// single-element list takes none.
void shuffle(std::vector<std::uint64_t>& list, StreamRng& rng) {
    for (std::size_t i = list.size(); i-- > 1;) std::swap(list[i], list[rng.below(i + 1)]);
}

// Fills the free places in rounds. Each round finds the lowest niche count among directions that
// still have candidates, and takes one candidate from each direction sharing it, in random order.
// Counts rise with each pick, so thin niches catch up first. The caller must supply at least
// free_slots records, otherwise the active list runs dry and the check fails.
Positions niching(std::uint64_t free_slots, std::vector<std::uint64_t>& niche_counts,
                  std::span<const Association> records, NicheWorkspace& workspace, StreamRng& rng) {
    const std::size_t directions = niche_counts.size();
    auto& members = workspace.niche_members;
    auto& active = workspace.active_directions;
    auto& tied = workspace.tied_directions;
    auto& candidates = workspace.candidates;
    members.resize(directions);
    // The lists are emptied but kept, so their storage can serve the next selection; leftovers
    // would refer to records of an earlier call.
    for (auto& list : members) list.clear();
    for (std::uint64_t place = 0; place < records.size(); ++place) {
        QUORLANE_ENSURE(records[place].direction < directions, "an associated direction has a niche count");
        members[records[place].direction].push_back(place);
    }
    active.clear();
    // Directions without candidates are left out, since a low count there could never be raised
    // and would stall the rounds.
    for (std::uint64_t d = 0; d < directions; ++d)
        if (!members[d].empty()) active.push_back(d);

    Positions chosen;
    chosen.reserve(free_slots);
    while (chosen.size() < free_slots) {
        QUORLANE_ENSURE(!active.empty(), "candidates left");
        std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
        for (std::uint64_t d : active) least = std::min(least, niche_counts[d]);
        tied.clear();
        for (std::uint64_t d : active)
            if (niche_counts[d] == least) tied.push_back(d);
        // The whole tie is shuffled before the cut, so the draws do not depend on the slots left.
        shuffle(tied, rng);
        // With counts 0, 2, 0 and one place left, directions 0 and 2 tie and the shuffle decides
        // which of them is served.
        const std::uint64_t left = free_slots - chosen.size();
        if (tied.size() > left) tied.resize(left);
        for (std::uint64_t d : tied) {
            candidates.assign(members[d].begin(), members[d].end());
            shuffle(candidates, rng);
            // In a niche that already has members the first shuffled candidate is taken, which is
            // a random choice.
            std::uint64_t pick = candidates.front();
            // An empty niche takes its closest candidate instead. The strict comparison leaves
            // equal distances to the shuffled order.
            if (niche_counts[d] == 0)
                for (std::uint64_t c : candidates)
                    if (records[c].distance < records[pick].distance) pick = c;
            auto& list = members[d];
            const auto at = std::find(list.begin(), list.end(), pick);
            QUORLANE_ENSURE(at != list.end(), "left");
            list.erase(at);
            // Drops an exhausted direction from later rounds. The running loop goes over tied, a
            // separate list, so this erase does not disturb it.
            if (list.empty()) active.erase(std::find(active.begin(), active.end(), d));
            chosen.push_back(records[pick].member);
            ++niche_counts[d];
        }
    }
    return chosen;
}

// Accepted positions count within the feasible list: with feasible {0, 2, 5}, an accepted 2
// becomes point 5.
void push_selected(Positions&& accepted, std::span<const std::uint64_t> feasible, Positions& survivors) {
    const Positions owned = std::move(accepted);
    for (std::uint64_t a : owned) {
        QUORLANE_ENSURE(a < feasible.size(), "an accepted position lies within the feasible list");
        survivors.push_back(feasible[a]);
    }
}

// Returns positions in points, along with the first front as positions among the survivors. The
// generator advances in both main branches whenever there is something to order at random, so
// draws must keep their sequence for a run to repeat.
template <std::size_t K>
Survival survive(std::span<const MultiFitness<K>> points, std::uint64_t population_size, Senses<K> senses,
                 const Directions<K>& directions, ReferencePoints<K>& reference, NicheWorkspace& workspace,
                 StreamRng& rng) {
    const std::uint64_t n = population_size;
    Survival out;
    Positions feasible = feasible_indices<K>(points);
    out.survivors.reserve(n);

    if (feasible.size() <= n) {
        // Every feasible member stays; the infeasible fill the rest by violation.
        out.survivors = feasible;
        out.survivors.reserve(n);
        const Positions infeasible = infeasible_indices<K>(points);
        // Keys are requested for the whole infeasible list, even if few or no places are left for
        // it.
        const std::vector<std::uint64_t> keys = rng::random_keys(infeasible.size(), rng);
        const Positions order = fill_order<K>(points, infeasible, keys);
        // Bounded by both sides: with n = 4 and three feasible points one infeasible point is
        // taken, and with too few points the result is shorter than n.
        const std::uint64_t take = std::min<std::uint64_t>(n - feasible.size(), order.size());
        out.survivors.insert(out.survivors.end(), order.begin(), order.begin() + static_cast<std::ptrdiff_t>(take));
        // No scaling is needed here, yet the reference points are still updated so that later
        // selections build on these members. Without feasible points they stay as they are and
        // first_front remains empty, which makes the caller sort.
        if (!feasible.empty()) {
            const std::vector<Point<K>> oriented = oriented_objectives_at<K>(feasible, points, senses);
            const std::vector<MultiFitness<K>> gathered = gather_evaluations<K>(feasible, points);
            pareto::Fronts fronts = pareto::non_dominated_sort<K>(gathered, senses);
            QUORLANE_ENSURE(!fronts.empty(), "feasible members form a front");
            update_ideal_and_extremes<K>(reference, oriented, fronts[0]);
            // The survivors begin with the feasible members in order, so feasible
            // positions are population positions.
            out.first_front = std::move(fronts[0]);
        }
        return out;
    }

    const std::vector<MultiFitness<K>> gathered = gather_evaluations<K>(feasible, points);
    const pareto::Fronts fronts = pareto::non_dominated_sort<K>(gathered, senses);
    QUORLANE_ENSURE(!fronts.empty(), "feasible members form a front");
    const std::vector<Point<K>> oriented = oriented_objectives<K>(gathered, senses);

    Positions accepted;
    accepted.reserve(n);
    const pareto::Front* last = nullptr;
    // With n = 10 and fronts of 6, 3 and 4, the first two give 9 and the third becomes last, with
    // one place to fill. If the fronts add up to exactly n, last stays null and niching is
    // skipped.
    for (const pareto::Front& front : fronts) {
        if (accepted.size() + front.size() > n) {
            last = &front;
            break;
        }
        accepted.insert(accepted.end(), front.begin(), front.end());
        if (accepted.size() == n) break;
    }
    // Done even without a cut, and before nadir, which needs the extremes. It uses all feasible
    // points, including those about to be dropped.
    update_ideal_and_extremes<K>(reference, oriented, fronts[0]);

    if (last != nullptr) {
        const Point<K> z = reference.ideal;
        const Point<K> far = nadir<K>(reference, oriented, fronts[0]);
        const std::vector<DirectionNorm> norms = direction_norms<K>(directions);
        std::vector<std::uint64_t> niche_counts(directions.size(), 0);
        // Members already accepted count towards their niches, so the cut front favours directions
        // they leave uncovered. If the first front alone exceeds n, nothing is accepted yet and
        // the counts start at 0.
        for (std::uint64_t p : accepted) {
            QUORLANE_ENSURE(p < oriented.size(), "an accepted position lies within the points");
            const std::uint64_t d = associate<K>(directions, oriented[p], z, far, norms).first;
            QUORLANE_ENSURE(d < niche_counts.size(), "an associated direction has a niche count");
            ++niche_counts[d];
        }
        const std::vector<Association> records = associate_all<K>(*last, directions, oriented, z, far, norms);
        const Positions picked = niching(n - accepted.size(), niche_counts, records, workspace, rng);
        accepted.insert(accepted.end(), picked.begin(), picked.end());
    }
    push_selected(std::move(accepted), feasible, out.survivors);
    // The first front was accepted first, so it fills the leading places. If it is larger than n,
    // the survivors all come from it and m is n.
    const std::uint64_t m = std::min<std::uint64_t>(n, fronts[0].size());
    out.first_front.emplace(m);
    std::iota(out.first_front->begin(), out.first_front->end(), std::uint64_t{0});
    return out;
}

// One line per objective count from 2 to 6. The template bodies are in this source file, so a
// further count needs a line of its own here.
QUORLANE_NSGA3_SURVIVAL(, 2)
QUORLANE_NSGA3_SURVIVAL(, 3)
QUORLANE_NSGA3_SURVIVAL(, 4)
QUORLANE_NSGA3_SURVIVAL(, 5)
QUORLANE_NSGA3_SURVIVAL(, 6)

}  // namespace quorlane::multi::nsga3
