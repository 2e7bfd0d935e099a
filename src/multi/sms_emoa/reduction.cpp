/*
 * Picks parents and survivors from fitness values alone, with every objective turned so that less
 * is better once it is scaled. select_survivors takes the bounds of all merged points, sorts them
 * into fronts and copies whole fronts until one overflows. That front goes to reduce_last_front,
 * which either normalises it and drops the least hypervolume contributor round by round, or draws
 * a random subset when a member is infeasible or invalid. The contributions come from the
 * indicator kernels for two and three objectives and from LimitedContributions for four to six.
 * The tournament is independent of this path and shares only the dominance rule. The random stream
 * belongs to the caller, so the number and order of draws are part of the result.
 */
#include "multi/sms_emoa/reduction.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <utility>

#include "internal_failure.hpp"
#include "multi/indicator/contributions.hpp"
#include "multi/indicator/hypervolume_wfg.hpp"
#include "multi/pareto/sort.hpp"

namespace quorlane::multi::sms_emoa {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// An infinity minus itself is NaN, as is NaN minus itself, and NaN never equals 0, so only finite
// values pass. This needs IEEE arithmetic; a build that assumes finite maths could fold the test
// to true.
bool finite(double v) { return v - v == 0; }

template <std::size_t K>
double oriented_value(const MultiFitness<K>& point, Senses<K> senses, std::size_t j) {
    // Negating a maximised objective lets all later code minimise: values 3 and 5 become -3 and
    // -5, and the better 5 is now the smaller.
    return senses[j] == Objective::Maximize ? -point.values[j] : point.values[j];
}

template <std::size_t K>
Point<K> reference_point() {
    Point<K> reference;
    reference.fill(reference_value);
    return reference;
}

// A uniformly random subset of `places` members: the whole front shuffled, the head
// kept, so the draws do not depend on `places`.
std::vector<std::uint64_t> random_way(std::span<const std::uint64_t> front, std::uint64_t places, StreamRng& rng) {
    std::vector<std::uint64_t> list(front.begin(), front.end());
    // Runs i from the last index down to 1, so a front of 4 makes three swaps with bounds 4, 3 and
    // 2. Stopping once `places` were settled would tie the stream's later state to `places`.
    for (std::size_t i = list.size(); i-- > 1;) {
        const std::uint64_t j = rng.below(static_cast<std::uint64_t>(i) + 1);
        std::swap(list[i], list[static_cast<std::size_t>(j)]);
    }
    list.resize(static_cast<std::size_t>(places));
    // Back to ascending order, since the caller's result is promised ascending and the shuffle
    // lost that.
    std::sort(list.begin(), list.end());
    return list;
}

// The first entry of `remaining` with the least contribution.
template <class Contribution>
std::size_t least(const std::vector<std::uint64_t>& remaining, Contribution&& contribution) {
    std::size_t choice = 0;
    double smallest = contribution(remaining[0]);
    for (std::size_t t = 1; t < remaining.size(); ++t) {
        const double c = contribution(remaining[t]);
        // The strict comparison keeps the earliest entry on a tie, so among several zero
        // contributions the lowest position leaves first. `remaining` must not be empty, as its
        // first entry is read unconditionally.
        if (c < smallest) {
            smallest = c;
            choice = t;
        }
    }
    return choice;
}

// Exclusive contributions among the live points of a front for K = 4 to 6, each kept
// until a removal can change it. A point's value is 0 while a live point equals or
// dominates it; otherwise it depends on the box that the points limiting it in one
// value alone leave open and on the non-dominated limits within that box. A removal
// recomputes only the points for which the removed point was one of these, so the
// values stay bit for bit those of a computation from scratch (the hypervolume drops
// dominated limits before it computes).
template <std::size_t K>
class LimitedContributions {
public:
    // Only a view of the points is kept, so the caller's array must outlive the object. The n x n
    // flag table makes memory quadratic: 1000 points take 1,000,000 bytes.
    LimitedContributions(std::span<const Point<K>> points, const Point<K>& reference)
        : points_(points),
          reference_(reference),
          n_(points.size()),
          inside_(points.size()),
          values_(points.size(), 0.0),
          zeroed_by_(points.size(), none),
          in_set_(points.size() * points.size(), 0) {
        for (std::size_t i = 0; i < n_; ++i) {
            // A point that does not beat the reference everywhere encloses no volume. It never
            // becomes live, keeps the value 0 and limits no other point.
            inside_[i] = indicator::strictly_better<K>(points[i], reference);
            if (inside_[i]) live_.push_back(i);
        }
        // A separate pass, because compute reads live_ and would miss limits if the list were
        // still being filled.
        for (std::size_t p : live_) values_[p] = compute(p);
    }

    double value(std::size_t i) const { return values_[i]; }
    const std::vector<double>& values() const { return values_; }

    void remove(std::size_t r) {
        // A point outside was never live, so no other value can depend on it.
        if (!inside_[r]) return;
        // Must happen before the recomputations below, which would otherwise still count r. Each
        // index may be removed once only, since a second find would return end() and erase must
        // not be given that.
        live_.erase(std::find(live_.begin(), live_.end(), r));
        values_[r] = 0;
        for (std::size_t p : live_) {
            bool again;
            if (zeroed_by_[p] != none) {
                // While the recorded witness lives, p stays at 0 whatever else goes. When the
                // witness itself leaves, compute looks for another one or finds p's real volume.
                again = zeroed_by_[p] == r;
            } else {
                std::size_t raised = 0;
                for (std::size_t j = 0; j < K; ++j) raised += points_[r][j] > points_[p][j] ? 1 : 0;
                // With one raised value r may have cut p's box, and such a point is not flagged in
                // in_set_, so it is caught by the count instead. With two or more it matters only
                // if its limit was flagged.
                again = raised <= 1 || in_set_[p * n_ + r] != 0;
            }
            if (again) values_[p] = compute(p);
        }
    }

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // Rebuilds p's value together with the records remove consults, zeroed_by_[p] and row p of
    // in_set_. Both are reset first, so the early return for a dominated point leaves no stale
    // flags behind.
    double compute(std::size_t p) {
        const Point<K>& own = points_[p];
        Point<K> box = reference_;
        zeroed_by_[p] = none;
        std::fill(in_set_.begin() + static_cast<std::ptrdiff_t>(p * n_),
                  in_set_.begin() + static_cast<std::ptrdiff_t>((p + 1) * n_), std::uint8_t{0});
        sources_.clear();
        // A live point that limits `own` in one value alone cuts the box there.
        for (std::size_t q : live_) {
            if (q == p) continue;
            std::size_t raised = 0, at = 0;
            for (std::size_t j = 0; j < K; ++j)
                if (points_[q][j] > own[j]) {
                    ++raised;
                    at = j;
                }
            if (raised == 0) {
                zeroed_by_[p] = q;  // equal or dominated: 0 while q lives
                return 0;
            }
            // With own (1,1,1,1) and q (3,0,0,0), only the first value is raised, so the box
            // shrinks from 11 to 3 there: everything beyond 3 is already covered by q.
            if (raised == 1) box[at] = std::min(box[at], points_[q][at]);
        }
        limits_.clear();
        for (std::size_t q : live_) {
            if (q == p) continue;
            Point<K> limit;
            bool within = true;
            for (std::size_t j = 0; j < K; ++j) {
                // The part of p's region that q also covers starts at the larger of the two in
                // each value; q (2,2,0,0) against own (1,1,1,1) gives (2,2,1,1).
                limit[j] = std::max(points_[q][j], own[j]);
                // A limit on or past a side of the box overlaps it in no volume. This also drops
                // every point that raised one value alone, as its limit lies at or beyond the cut
                // it made.
                within = within && limit[j] < box[j];
            }
            if (within) {
                limits_.push_back(limit);
                // Kept in step with limits_, so that entry a can be traced back to the point it
                // came from.
                sources_.push_back(q);
            }
        }
        // The limits no other one strictly dominates are those a removal can matter for.
        // A dominating limit has the smaller sum, and one kept limit dominating the
        // candidate suffices (a dominated one is dominated by a kept one too); a tie
        // that rounding makes of two sums only keeps one limit too many.
        const std::size_t m = limits_.size();
        order_.resize(m);
        sums_.resize(m);
        for (std::size_t a = 0; a < m; ++a) {
            order_[a] = a;
            double sum = 0;
            for (std::size_t j = 0; j < K; ++j) sum += limits_[a][j];
            sums_[a] = sum;
        }
        // Ascending sums put a dominating limit ahead of those it dominates, so one pass against
        // kept_ is enough. The index breaks ties and makes the order the same on every run.
        std::sort(order_.begin(), order_.end(),
                  [&](std::size_t a, std::size_t b) { return sums_[a] != sums_[b] ? sums_[a] < sums_[b] : a < b; });
        kept_.clear();
        for (std::size_t a : order_) {
            bool dominated = false;
            for (std::size_t t = kept_.size(); t-- > 0 && !dominated;) {
                const Point<K>& b = limits_[kept_[t]];
                bool weakly = true, strictly = false;
                for (std::size_t j = 0; j < K && weakly; ++j) {
                    weakly = b[j] <= limits_[a][j];
                    strictly = strictly || b[j] < limits_[a][j];
                }
                // Equal limits do not dominate each other strictly, so both stay and both their
                // sources are flagged.
                dominated = weakly && strictly;
            }
            if (dominated) continue;
            kept_.push_back(a);
            in_set_[p * n_ + sources_[a]] = 1;
        }
        double volume = 1.0;
        for (std::size_t j = 0; j < K; ++j) volume *= box[j] - own[j];
        // Box (3,11,11,11) over own (1,1,1,1) holds 2*10*10*10 = 2000; the limit (2,2,1,1) covers
        // 1*9*10*10 = 900 of it, leaving 1100. All limits are passed, not just the kept ones.
        if (!limits_.empty()) volume -= indicator::hypervolume_wfg<K>(limits_, box);
        // Rounding in the subtraction can end slightly below zero; a negative value would rank
        // such a point under the true zeros.
        return volume > 0 ? volume : 0.0;
    }

    std::span<const Point<K>> points_;
    Point<K> reference_;
    std::size_t n_;
    std::vector<bool> inside_;
    std::vector<double> values_;
    // For each point, a live point that equals or dominates it, or `none` when its value came from
    // a volume.
    std::vector<std::size_t> zeroed_by_;
    std::vector<std::uint8_t> in_set_;  // n x n: q's limit is one of p's non-dominated limits
    std::vector<std::size_t> live_;
    // From here on, scratch space of compute, held as members so repeated calls reuse the storage;
    // nothing in it is meaningful between calls.
    std::vector<Point<K>> limits_;
    std::vector<std::size_t> sources_;
    std::vector<std::size_t> order_;
    std::vector<double> sums_;
    std::vector<std::size_t> kept_;
};

// The hypervolume way: positions 0 .. n - 1 of the front, the least contribution out
// until `places` remain.
template <std::size_t K>
std::vector<std::uint64_t> hypervolume_way(std::vector<Point<K>> normalized, const Point<K>& reference,
                                           std::uint64_t places) {
    std::vector<std::uint64_t> remaining(normalized.size());
    std::iota(remaining.begin(), remaining.end(), std::uint64_t{0});
    if constexpr (K == 2 || K == 3) {
        indicator::ContributionState<K> state = contributions<K>(std::move(normalized), reference);
        while (remaining.size() > places) {
            const std::vector<double>* values = nullptr;
            if constexpr (K == 2) {
                // Points absent from kept are not written below, so clearing gives them 0 and
                // makes them leave first.
                std::fill(state.result.begin(), state.result.end(), 0.0);
                indicator::contributions_2d(state.sorted_pairs, {reference[0], reference[1]}, state.buffer);
                // Entry k of the buffer belongs to the k-th sorted pair, and kept[k] names that
                // pair's position in the front.
                for (std::size_t k = 0; k < state.kept.size(); ++k) state.result[state.kept[k]] = state.buffer[k];
                values = &state.result;
            } else {
                values = &indicator::hypervolume_contributions_3d(state);
            }
            const std::size_t t = least(remaining, [&](std::uint64_t i) { return (*values)[i]; });
            const std::uint64_t q = remaining[t];
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(t));
            const auto at = std::find(state.kept.begin(), state.kept.end(), q);
            if (at != state.kept.end()) {
                // sorted_pairs and kept are parallel and must lose the same entry; the offset is
                // taken before kept changes.
                if constexpr (K == 2) state.sorted_pairs.erase(state.sorted_pairs.begin() + (at - state.kept.begin()));
                state.kept.erase(at);
            }
        }
    } else {
        // `normalized` is this function's own parameter, so the view held by `limited` stays valid
        // through the loop.
        LimitedContributions<K> limited(normalized, reference);
        while (remaining.size() > places) {
            const std::size_t t = least(remaining, [&](std::uint64_t i) { return limited.value(i); });
            const std::uint64_t q = remaining[t];
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(t));
            limited.remove(static_cast<std::size_t>(q));
        }
    }
    return remaining;
}

}  // namespace

template <std::size_t K>
std::optional<IdealNadir<K>> ideal_and_nadir(std::span<const MultiFitness<K>> points, Senses<K> senses) {
    IdealNadir<K> bounds;
    std::array<bool, K> seen{};
    bool any = false;
    for (const MultiFitness<K>& point : points) {
        // Infeasible and invalid points are left out so that their values cannot stretch the
        // scale.
        if (point.is_invalid() || point.violation != 0) continue;
        any = true;
        for (std::size_t j = 0; j < K; ++j) {
            const double v = oriented_value<K>(point, senses, j);
            if (!finite(v)) continue;
            if (!seen[j]) {
                bounds.ideal[j] = bounds.nadir[j] = v;
                seen[j] = true;
            } else {
                if (v < bounds.ideal[j]) bounds.ideal[j] = v;
                if (v > bounds.nadir[j]) bounds.nadir[j] = v;
            }
        }
    }
    // No eligible point at all differs from eligible points whose values are all infinite or NaN:
    // the latter still yield bounds, through the defaults below.
    if (!any) return std::nullopt;
    for (std::size_t j = 0; j < K; ++j)
        if (!seen[j]) {
            bounds.ideal[j] = 0;
            bounds.nadir[j] = 1;
        }
    return bounds;
}

template <std::size_t K>
Point<K> ranges(const IdealNadir<K>& bounds) {
    Point<K> range;
    for (std::size_t j = 0; j < K; ++j) {
        const double d = bounds.nadir[j] - bounds.ideal[j];
        // Equal bounds would divide by zero later, and two finite bounds such as -1e308 and 1e308
        // differ by an overflowing infinity; both cases fall back to 1.
        range[j] = finite(d) && d > 0 ? d : 1.0;
    }
    return range;
}

template <std::size_t K>
std::vector<Point<K>> normalized_objectives(std::span<const MultiFitness<K>> points, Senses<K> senses,
                                            const Point<K>& reference, const Point<K>& ideal, const Point<K>& range,
                                            std::span<const std::uint64_t> positions) {
    std::vector<Point<K>> out;
    out.reserve(positions.size());
    for (std::uint64_t i : positions) {
        QUORLANE_ENSURE(i < points.size(), "a front position lies within the merged points");
        Point<K> p;
        for (std::size_t j = 0; j < K; ++j) {
            const double v = oriented_value<K>(points[static_cast<std::size_t>(i)], senses, j);
            // Infinities are mapped before the division, as they would turn volumes into infinity
            // or NaN. For a finite value, -4 with ideal -5 and range 2 becomes 0.5.
            if (v == infinity) p[j] = reference[j];
            else if (v == -infinity) p[j] = -1.0;
            else p[j] = (v - ideal[j]) / range[j];
        }
        out.push_back(p);
    }
    return out;
}

template <std::size_t K>
std::vector<double> limited_contributions(std::span<const Point<K>> points, const Point<K>& reference) {
    // The result is copied out of the temporary before that is destroyed.
    return LimitedContributions<K>(points, reference).values();
}

template <std::size_t K>
std::vector<std::uint64_t> reduce_last_front(std::span<const MultiFitness<K>> points, Senses<K> senses,
                                             const std::optional<IdealNadir<K>>& bounds,
                                             std::span<const std::uint64_t> front, std::uint64_t places,
                                             StreamRng& rng) {
    QUORLANE_ENSURE(places >= 1 && places < front.size(), "a reduced front keeps fewer members than it has");
    // One infeasible or invalid member is enough to send the whole front to the random subset.
    // Missing bounds do the same, so they are dereferenced only after the return below.
    bool feasible = bounds.has_value();
    for (std::uint64_t i : front) {
        QUORLANE_ENSURE(i < points.size(), "a front position lies within the merged points");
        const MultiFitness<K>& point = points[static_cast<std::size_t>(i)];
        if (point.is_invalid() || point.violation != 0) feasible = false;
    }
    if (!feasible) return random_way(front, places, rng);

    const Point<K> reference = reference_point<K>();
    std::vector<Point<K>> normalized =
        normalized_objectives<K>(points, senses, reference, bounds->ideal, ranges<K>(*bounds), front);
    std::vector<std::uint64_t> kept = hypervolume_way<K>(std::move(normalized), reference, places);
    // hypervolume_way answers with indices into the front; these become merged positions here,
    // still ascending because the front is.
    for (std::uint64_t& position : kept) position = front[static_cast<std::size_t>(position)];
    return kept;
}

template <std::size_t K>
bool constrained_dominates(const MultiFitness<K>& a, const MultiFitness<K>& b, Senses<K> senses) {
    if (a.is_invalid()) return false;
    if (b.is_invalid()) return true;
    if (a.violation != b.violation) return a.violation < b.violation;
    // Equal positive violations leave both points undominated, and their objective values are not
    // consulted.
    if (a.violation > 0) return false;
    bool better = false;
    for (std::size_t j = 0; j < K; ++j) {
        const bool minimise = senses[j] == Objective::Minimize;
        const double x = a.values[j], y = b.values[j];
        if (minimise ? x > y : x < y) return false;
        if (minimise ? x < y : x > y) better = true;
    }
    // Equal objective vectors arrive here with `better` false, so neither dominates the other.
    return better;
}

template <std::size_t K>
std::uint64_t tournament(std::span<const MultiFitness<K>> pool, Senses<K> senses, StreamRng& rng) {
    const std::uint64_t n = pool.size();
    QUORLANE_ENSURE(n >= 2, "a tournament needs two members");
    const std::uint64_t i = rng.below(n);
    std::uint64_t j = rng.below(n - 1);
    // Skips i so that the two differ: with n = 5 and i = 2, draws 0 and 1 stay while 2 and 3
    // become 3 and 4.
    if (j >= i) ++j;
    const MultiFitness<K>& a = pool[static_cast<std::size_t>(i)];
    const MultiFitness<K>& b = pool[static_cast<std::size_t>(j)];
    const double ea = a.is_invalid() ? infinity : a.violation;
    const double eb = b.is_invalid() ? infinity : b.violation;
    // Equal positive violations, two invalid members included, match neither test and fall to the
    // final draw. That draw is made only when undecided, so a call consumes two or three picks
    // from the stream.
    if (ea > 0 || eb > 0) {
        if (ea < eb) return i;
        if (ea > eb) return j;
    } else {
        if (constrained_dominates<K>(a, b, senses)) return i;
        if (constrained_dominates<K>(b, a, senses)) return j;
    }
    return (rng.next_u64() >> 63) != 0 ? j : i;
}

template <std::size_t K>
Survivors select_survivors(std::span<const MultiFitness<K>> points, Senses<K> senses, std::uint64_t population_size,
                           StreamRng& rng) {
    // Before the sort, whether or not a front overflows.
    const std::optional<IdealNadir<K>> bounds = ideal_and_nadir<K>(points, senses);
    const pareto::Fronts fronts = pareto::non_dominated_sort<K>(points, senses);
    Survivors survivors;
    survivors.positions.reserve(static_cast<std::size_t>(population_size));
    for (std::size_t h = 0; h < fronts.size() && survivors.positions.size() < population_size; ++h) {
        const pareto::Front& front = fronts[h];
        // For a population of 100 and fronts of 60, 30 and 25, places is 100, 40 and then 10, so
        // the third front is cut to 10. The loop condition keeps it at least 1, as
        // reduce_last_front demands.
        const std::uint64_t places = population_size - survivors.positions.size();
        if (front.size() <= places) {
            survivors.positions.insert(survivors.positions.end(), front.begin(), front.end());
        } else {
            const std::vector<std::uint64_t> kept = reduce_last_front<K>(points, senses, bounds, front, places, rng);
            survivors.positions.insert(survivors.positions.end(), kept.begin(), kept.end());
        }
        // Taken after the insertion, so it counts what the first front really contributed, also
        // when that front was itself reduced.
        if (h == 0) survivors.first_front = survivors.positions.size();
    }
    return survivors;
}

// An empty first argument turns the header's extern declarations into definitions; a count
// declared there but not listed here would fail to link.
QUORLANE_SMS_EMOA_REDUCTION(, 2)
QUORLANE_SMS_EMOA_REDUCTION(, 3)
QUORLANE_SMS_EMOA_REDUCTION(, 4)
QUORLANE_SMS_EMOA_REDUCTION(, 5)
QUORLANE_SMS_EMOA_REDUCTION(, 6)

template std::vector<double> limited_contributions<4>(std::span<const Point<4>>, const Point<4>&);
template std::vector<double> limited_contributions<5>(std::span<const Point<5>>, const Point<5>&);
template std::vector<double> limited_contributions<6>(std::span<const Point<6>>, const Point<6>&);

}  // namespace quorlane::multi::sms_emoa
