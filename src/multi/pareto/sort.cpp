/*
 * Ranks points by splitting their indices into feasible, infeasible and invalid, and emitting
 * fronts in that order. Feasible points become vectors to minimise, are visited in lexicographic
 * order, and each joins the first front without a dominating member. That visiting order lets the
 * dominance test skip objective 0 and lets a placed point stay put, since a later point cannot
 * dominate an earlier one. Both placement branches share one binary search and differ in what they
 * remember of a front.
 */
#include "multi/pareto/sort.hpp"

#include <algorithm>
#include <numeric>

namespace quorlane::multi::pareto {
namespace {

// Equal or unordered values hand the decision to the next objective; a full tie to the
// position, so the order is total and any sort gives the same fronts.
template <std::size_t K>
bool lexicographically_before(const std::array<double, K>& a, std::size_t ia, const std::array<double, K>& b,
                              std::size_t ib) {
    for (std::size_t j = 0; j < K; ++j) {
        if (a[j] < b[j]) return true;
        if (b[j] < a[j]) return false;
    }
    return ia < ib;
}

// m joined before p in the lexicographic order, so objective 0 of m is not greater.
// A NaN passes the "not greater" test and fails the "smaller" one.
template <std::size_t K>
bool dominates_later(const std::array<double, K>& m, const std::array<double, K>& p) {
    for (std::size_t j = 1; j < K; ++j)
        if (m[j] > p[j]) return false;
    // One strictly smaller objective is required, and objective 0 is included because it may be
    // the only one that differs. Equal vectors fall through to false, so duplicates do not push
    // each other into later fronts.
    for (std::size_t j = K; j-- > 0;)
        if (m[j] < p[j]) return true;
    return false;
}

// The binary search over the leading run of fronts that have a dominating member.
template <class Dominated>
std::size_t first_free_front(std::size_t count, Dominated&& dominated) {
    if (count == 0) return 0;
    // Needs `dominated` to be true for a leading run and false after it. With 5 fronts of which 0
    // to 2 dominate, it probes 2 (true, base 2), then 3 twice (false), then 2 again, and returns
    // 3.
    std::size_t base = 0, size = count;
    while (size > 1) {
        const std::size_t half = size / 2, mid = base + half;
        if (dominated(mid)) base = mid;
        size -= half;
    }
    // One candidate is left, and this probe decides between it and the next; when every front
    // dominates, the result is `count`, which callers take as a request for a new front.
    return dominated(base) ? base + 1 : base;
}

}  // namespace

template <std::size_t K>
std::vector<std::array<double, K>> signed_objectives(std::span<const std::uint64_t> indices,
                                                     std::span<const MultiFitness<K>> points, Senses<K> senses) {
    std::vector<std::array<double, K>> out;
    out.reserve(indices.size());
    for (std::uint64_t i : indices) {
        std::array<double, K> v = points[i].values;
        for (std::size_t j = 0; j < K; ++j)
            if (senses[j] == Objective::Maximize) v[j] = -v[j];
        out.push_back(v);
    }
    return out;
}

template <std::size_t K>
std::size_t find_front(const std::vector<std::vector<std::array<double, K>>>& fronts, const std::array<double, K>& p) {
    // The search is valid because dominance is transitive: a member of front f was itself
    // dominated by a member of front f - 1, so whatever dominates p in f implies a dominator in
    // the front before.
    return first_free_front(fronts.size(), [&](std::size_t f) {
        const auto& members = fronts[f];
        for (std::size_t m = members.size(); m-- > 0;)
            if (dominates_later(members[m], p)) return true;
        return false;
    });
}

template <std::size_t K>
Fronts non_dominated_sort(std::span<const MultiFitness<K>> points, Senses<K> senses) {
    std::vector<std::uint64_t> invalid, infeasible, feasible;
    for (std::uint64_t i = 0; i < points.size(); ++i) {
        if (points[i].is_invalid()) invalid.push_back(i);
        else if (points[i].violation > 0) infeasible.push_back(i);
        else feasible.push_back(i);
    }

    Fronts fronts;
    if (!feasible.empty()) {
        // Row i belongs to feasible[i], so `order` and `front_of` hold positions in `feasible`,
        // not input indices; the final loop translates back.
        const auto vectors = signed_objectives<K>(feasible, points, senses);
        std::vector<std::size_t> order(feasible.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return lexicographically_before(vectors[a], a, vectors[b], b);
        });

        std::vector<std::size_t> front_of(feasible.size());
        std::size_t front_count = 0;
        if constexpr (K == 2) {
            // A front is summed up by the second objective of its newest member: the
            // smallest in it, since later members come later in the first objective.
            std::vector<double> last_second;
            for (std::size_t t = 0; t < order.size(); ++t) {
                const auto& p = vectors[order[t]];
                if (t > 0) {
                    const auto& q = vectors[order[t - 1]];
                    // Duplicates are adjacent after the sort, so comparing with the previous point
                    // is enough. Without this shortcut the >= below would count a duplicate as
                    // dominated by its twin.
                    if (p[0] == q[0] && p[1] == q[1]) {
                        front_of[order[t]] = front_of[order[t - 1]];
                        continue;
                    }
                }
                // Objective 0 is already no smaller than in earlier points, so the second
                // objective alone decides. For (1,3), (2,2), (3,3) the first two share front 0,
                // whose summary falls from 3 to 2; then 3 >= 2 sends the last point to front 1.
                const std::size_t f =
                    first_free_front(last_second.size(), [&](std::size_t i) { return p[1] >= last_second[i]; });
                if (f == last_second.size()) last_second.push_back(p[1]);
                else last_second[f] = p[1];
                front_of[order[t]] = f;
            }
            front_count = last_second.size();
        } else {
            std::vector<std::vector<std::array<double, K>>> members;
            for (std::size_t position : order) {
                const auto& p = vectors[position];
                const std::size_t f = find_front<K>(members, p);
                if (f == members.size()) members.emplace_back();
                members[f].push_back(p);
                front_of[position] = f;
            }
            front_count = members.size();
        }

        std::vector<std::size_t> sizes(front_count, 0);
        for (std::size_t f : front_of) ++sizes[f];
        fronts.resize(front_count);
        for (std::size_t f = 0; f < front_count; ++f) fronts[f].reserve(sizes[f]);
        // Walking `feasible` in its own ascending order, not in sorted order, leaves the indices
        // inside each front ascending.
        for (std::size_t i = 0; i < feasible.size(); ++i) fronts[front_of[i]].push_back(feasible[i]);
    }

    if (!infeasible.empty()) {
        // Stability keeps equal violations in ascending input order. Violations 0.5, 0.2, 0.5 at
        // indices 3, 4, 7 give the fronts {4} and {3, 7}.
        std::stable_sort(infeasible.begin(), infeasible.end(), [&](std::uint64_t a, std::uint64_t b) {
            return fitness_detail::total_order_key(points[a].violation) <
                   fitness_detail::total_order_key(points[b].violation);
        });
        for (std::size_t start = 0; start < infeasible.size();) {
            std::size_t end = start + 1;
            while (end < infeasible.size() && points[infeasible[end]].violation == points[infeasible[start]].violation)
                ++end;
            fronts.emplace_back(infeasible.begin() + static_cast<std::ptrdiff_t>(start),
                                infeasible.begin() + static_cast<std::ptrdiff_t>(end));
            start = end;
        }
    }
    if (!invalid.empty()) fronts.push_back(std::move(invalid));
    return fronts;
}

#define QUORLANE_PARETO_SORT(K)                                                                                   \
    template std::vector<std::array<double, K>> signed_objectives<K>(std::span<const std::uint64_t>,              \
                                                                     std::span<const MultiFitness<K>>, Senses<K>); \
    template std::size_t find_front<K>(const std::vector<std::vector<std::array<double, K>>>&,                    \
                                       const std::array<double, K>&);                                             \
    template Fronts non_dominated_sort<K>(std::span<const MultiFitness<K>>, Senses<K>);
QUORLANE_PARETO_SORT(2)
QUORLANE_PARETO_SORT(3)
QUORLANE_PARETO_SORT(4)
QUORLANE_PARETO_SORT(5)
QUORLANE_PARETO_SORT(6)
#undef QUORLANE_PARETO_SORT

}  // namespace quorlane::multi::pareto
